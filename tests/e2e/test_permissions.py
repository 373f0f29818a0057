"""Site permissions: the prompt bar for the wrapped site's requests, the remembered answers,
and the refusal of other origins without a prompt."""
import os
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
        app.focus()
        app.key("alt+b")
        self.assertEqual(self.wait_report("location"), 1)  # PERMISSION_DENIED
        self.assertEqual(self.saved_answers(), [f"block geolocation {harness.ORIGIN}"])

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
