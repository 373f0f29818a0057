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

ASK_NOTIFICATIONS = HEIGHT_PROBE + """<script>
report('permission', Notification.permission);
addEventListener('load', () => Notification.requestPermission().then(answer => report('answer', answer)));
</script>"""


class PermissionsTest(harness.AppTest):
    def start(self, body):
        self.server.route("/start", page(body))
        app = self.start_app(env={"G_MESSAGES_DEBUG": "zorvane-permissions"})
        app.window()
        return app

    def wait_bar(self, app, shown=True):
        """The page's height once the bar has appeared (or gone)."""
        first = self.server.wait_report("height")
        count = len(self.server.reports.get("resized", [])) + 1
        height = self.server.wait_report("resized", 15, count)
        if shown:
            self.assertLess(height, first)
        return height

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
        self.wait_bar(app)
        app.focus()
        app.key("alt+a")
        self.assertEqual(self.wait_report("answer"), "granted")
        self.wait_bar(app, shown=False)
        self.assertEqual(self.saved_answers(), [f"allow notifications {harness.ORIGIN}"])

        self.restart(app, ASK_NOTIFICATIONS)
        self.assertEqual(self.wait_report("permission"), "granted")
        self.assertEqual(self.wait_report("answer"), "granted")
        self.assert_no_bar()

    def test_block_denies_notifications_and_is_remembered_after_a_restart(self):
        app = self.start(ASK_NOTIFICATIONS)
        self.wait_bar(app)
        app.focus()
        app.key("alt+b")
        self.assertEqual(self.wait_report("answer"), "denied")
        self.assertEqual(self.saved_answers(), [f"block notifications {harness.ORIGIN}"])

        self.restart(app, ASK_NOTIFICATIONS)
        self.assertEqual(self.wait_report("permission"), "denied")
        self.assertEqual(self.wait_report("answer"), "denied")
        self.assert_no_bar()

    def test_a_request_from_another_origin_in_a_frame_is_denied_without_a_bar(self):
        self.server.route("/frame", page("""<script>
report('frame permission', Notification.permission);
Notification.requestPermission().then(answer => report('frame answer', answer));
</script>"""))
        app = self.start(HEIGHT_PROBE + f"<iframe src='{OTHER_ORIGIN}/frame'></iframe>")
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
        app = self.start(ASK_NOTIFICATIONS + "<script>setTimeout(() => location.href = '/next', 3000)</script>")
        full = self.wait_report("height")
        self.wait_bar(app)
        self.assertEqual(self.wait_report("next height", 15), full)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local", "share", "com.kova.675437", "site-permissions")))


if __name__ == "__main__":
    unittest.main()
