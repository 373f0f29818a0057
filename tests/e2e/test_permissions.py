"""Site permissions: the prompt bar for the wrapped site's requests, the remembered answers,
and the refusal of other origins without a prompt."""
import http.server
import os
import threading
import time
import unittest

import harness
from harness import page, OTHER_ORIGIN

# The page reports its height on load and on every resize: the bar at the top of the window
# makes the page shorter while it is shown.
HEIGHT_PROBE = """<script>
report('height', innerHeight);
addEventListener('resize', () => report('resized', innerHeight));
</script>"""

# WebKit takes a notification request only from a user's action: a key press here.
ASK_NOTIFICATIONS = HEIGHT_PROBE + """<script>
report('permission', Notification.permission);
addEventListener('keydown', () => Notification.requestPermission().then(answer => report('answer', answer)),
                 {once: true});
</script>"""


class OnePage(http.server.BaseHTTPRequestHandler):
    """A page that asks for the location as it loads."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        body = b"<!doctype html><script>navigator.geolocation.getCurrentPosition(() => {}, () => {});</script>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class PermissionsTest(harness.AppTest):
    def start(self, body):
        self.server.route("/start", page(body))
        app = self.start_app(env={"G_MESSAGES_DEBUG": "zorvane-permissions"})
        app.window()
        return app

    def ask(self, app):
        self.wait_report("height")
        app.focus()
        app.key("x")

    def wait_bar(self, app, shown=True):
        """Waits for the page to be made shorter by the bar (or given its full height back)."""
        full = self.server.wait_report("height")

        def seen():
            heights = self.server.reports.get("resized", [])
            return heights and (heights[-1] < full if shown else heights[-1] == full)
        harness.wait_until(seen, 15, message="the bar " + ("shown" if shown else "hidden"))

    def assert_no_bar(self, seconds=2.0):
        time.sleep(seconds)
        self.assertFalse(self.server.has_report("resized"), "the page was resized: a bar appeared")

    def saved_answers(self):
        path = os.path.join(self.home, ".local", "share", "com.kova.675437", "site-permissions")
        harness.wait_until(lambda: os.path.exists(path), 10, message="the answers file")
        with open(path) as f:
            return [line for line in f.read().splitlines() if not line.startswith("#")]

    def restart(self, app, body):
        self.assertEqual(app.stop(), 0)
        self.server.reports.clear()
        return self.start(body)

    def test_allow_grants_notifications_and_is_remembered_after_a_restart(self):
        app = self.start(ASK_NOTIFICATIONS)
        self.assertEqual(self.wait_report("permission"), "default")
        self.ask(app)
        self.wait_bar(app)
        app.focus()
        app.key("alt+a")
        self.assertEqual(self.wait_report("answer"), "granted")
        self.wait_bar(app, shown=False)
        self.assertEqual(self.saved_answers(), [f"allow notifications {harness.ORIGIN}"])

        app = self.restart(app, ASK_NOTIFICATIONS)
        self.assertEqual(self.wait_report("permission"), "granted")
        self.ask(app)
        self.assertEqual(self.wait_report("answer"), "granted")
        self.assert_no_bar()

    def test_block_denies_notifications_and_is_remembered_after_a_restart(self):
        app = self.start(ASK_NOTIFICATIONS)
        self.ask(app)
        self.wait_bar(app)
        app.focus()
        app.key("alt+b")
        self.assertEqual(self.wait_report("answer"), "denied")
        # Waited for, or the page's report of its height back could reach the server late
        # enough to count as the next start's.
        self.wait_bar(app, shown=False)
        self.assertEqual(self.saved_answers(), [f"block notifications {harness.ORIGIN}"])

        # WebKit 2.50 shows a blocked origin "default" before it asks; the request is denied
        # at once, with no bar.
        app = self.restart(app, ASK_NOTIFICATIONS)
        self.ask(app)
        self.assertEqual(self.wait_report("answer"), "denied")
        self.assert_no_bar()

    def test_a_request_from_another_origin_in_a_frame_is_denied_without_a_bar(self):
        self.server.route("/frame", page("""<script>
report('frame ready', Notification.permission);
addEventListener('mousedown', () => Notification.requestPermission().then(answer => report('frame answer', answer)));
</script>"""))
        app = self.start(HEIGHT_PROBE + f"<iframe style='position:fixed;left:0;top:0;width:100%;height:100%;border:0' src='{OTHER_ORIGIN}/frame'></iframe>")
        self.assertEqual(self.wait_report("frame ready"), "default")
        x, y, width, height = app.geometry()
        app.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        app.display.run("xdotool", "click", "1")
        self.assertEqual(self.wait_report("frame answer"), "denied")
        self.assert_no_bar()
        self.assertTrue(app.alive())

    def test_a_location_request_shows_the_bar_and_a_block_reaches_the_page(self):
        app = self.start(HEIGHT_PROBE + """<script>
addEventListener('load', () => navigator.geolocation.getCurrentPosition(
    () => report('location', 'given'), error => report('location', error.code)));
</script>""")
        self.wait_bar(app)
        self.assertIn("asking: 127.0.0.1 wants to know your location", app.stderr)
        app.focus()
        app.key("alt+b")
        self.assertEqual(self.wait_report("location"), 1)  # PERMISSION_DENIED
        self.assertEqual(self.saved_answers(), [f"block geolocation {harness.ORIGIN}"])

    def test_the_bar_names_the_origin_of_another_port(self):
        # The wrapped site's host on another port than the start page's: the question names
        # the whole origin, so it cannot pass for the start page's own.
        other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), OnePage)
        self.addCleanup(other.server_close)
        threading.Thread(target=other.serve_forever, daemon=True).start()
        self.addCleanup(other.shutdown)
        origin = f"http://127.0.0.1:{other.server_address[1]}"
        app = self.start(f"<script>addEventListener('load', () => location.href = '{origin}/');</script>")
        harness.wait_until(lambda: "asking: " in app.stderr, 15, message="a question")
        self.assertIn(f"asking: {origin} wants to know your location", app.stderr)

    def test_an_odd_answers_file_is_ignored_and_logged(self):
        folder = os.path.join(self.home, ".local", "share", "com.kova.675437")
        path = os.path.join(folder, "site-permissions")
        os.makedirs(folder)

        def too_large():
            with open(path, "w") as f:
                f.write(f"allow geolocation {harness.ORIGIN}\n" + "#" * (1 << 20))

        cases = [
            ("a FIFO", lambda: os.mkfifo(path), "not a regular file"),
            ("a link to /dev/zero", lambda: os.symlink("/dev/zero", path), "not a regular file"),
            ("a folder", lambda: os.mkdir(path), "not a regular file"),
            ("over the limit", too_large, "larger than the file can be"),
        ]
        for name, make, why in cases:
            with self.subTest(name):
                make()
                app = self.start(HEIGHT_PROBE)
                self.wait_report("height")
                self.assertIn(f"the site permissions in {path} were ignored: {why}", app.stderr)
                self.assertEqual(app.stop(), 0)
                self.server.reports.clear()
                if os.path.isdir(path) and not os.path.islink(path):
                    os.rmdir(path)
                else:
                    os.remove(path)
        # No file yet is nothing to tell.
        app = self.start(HEIGHT_PROBE)
        self.wait_report("height")
        self.assertNotIn("site permissions in", app.stderr)

    def test_a_pending_prompt_goes_away_with_its_page(self):
        self.server.route("/next", page("<script>setTimeout(() => report('next height', innerHeight), 1000)</script>"))
        # The page moves on while its question is open: the question is denied, the bar goes.
        app = self.start(ASK_NOTIFICATIONS + "<script>addEventListener('keydown', () => setTimeout(() => location.href = '/next', 3000))</script>")
        full = self.wait_report("height")
        self.ask(app)
        self.wait_bar(app)
        self.assertEqual(self.wait_report("next height", 15), full)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local", "share", "com.kova.675437", "site-permissions")))


if __name__ == "__main__":
    unittest.main()
