"""Pop-up windows in the real program: a sized window.open from a real click opens a small window
of the application above the main one, whose page keeps its opener and posts back, has no page
bridge, closes itself, and is never saved in the window state. Pages are
driven as driving.py describes."""
import os
import threading
import unittest

import harness
import test_window_state
from driving import DrivenAppTest, driven_page
from harness import ORIGIN, OTHER_ORIGIN, page

# The opener: a click anywhere opens the sign-in pop-up and every message that comes back is
# reported.
OPENER = driven_page("""<button id="signin" style="position:fixed;inset:0">sign in</button><script>
  signin.addEventListener('click', () => window.open('%s', 'signin', 'width=480,height=520'));
  window.addEventListener('message', (e) => report('message', {data: e.data, origin: e.origin}));
</script>""")


class PopupTest(DrivenAppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/elsewhere", driven_page("<p>elsewhere</p>"))
        # The pop-up waits here until the test has looked at it.
        self.release = threading.Event()
        self.addCleanup(self.release.set)

        def wait_for_release(handler):
            self.release.wait(30)
            handler._send(200, {"Content-Type": "text/plain"}, b"go")

        self.server.route_handler("/release", wait_for_release)

    def open_popup(self, app, popup_path):
        self.server.route("/opener", OPENER % f"{OTHER_ORIGIN}{popup_path}")
        self.go(f"{ORIGIN}/opener")
        self.mark()
        self.click(app)
        return harness.wait_until(lambda: app.windows()[1:], 15, message="the pop-up window")[0]

    def test_a_sized_popup_posts_to_its_opener_and_closes(self):
        self.server.route("/signin", page("""<script>
          window.addEventListener('load', async () => {
            let bridge = 'admitted';
            try {
              await window.__zorvane.invoke('download_file', {params: {url: location.href, filename: 'x'}});
            } catch (error) {
              bridge = String(error);
            }
            report('popup', {size: [innerWidth, innerHeight], opener: window.opener !== null, bridge});
            await fetch('/release');
            window.opener.postMessage('signed in', '*');
            window.close();
          });
        </script>"""))
        app = self.start_app()
        self.wait_report("shown")
        popup = self.open_popup(app, "/signin")

        seen = self.wait_report("popup")
        self.assertEqual(seen["size"], [480, 520])
        self.assertTrue(seen["opener"])
        self.assertIn("not available in pop-up windows", seen["bridge"])
        transient = app.display.run("xprop", "-id", popup, "WM_TRANSIENT_FOR").stdout
        self.assertEqual(int(transient.split("#")[-1].strip(), 16), int(app.window()))

        self.release.set()
        self.assertEqual(self.wait_report("message"), {"data": "signed in", "origin": OTHER_ORIGIN})
        harness.wait_until(lambda: app.windows() == [app.window()], message="the pop-up closed")
        self.check_outcome("pop-up", opened=[])  # the main page stayed; nothing went outside

    def test_a_popup_is_closed_by_its_close_button_and_is_not_saved(self):
        self.server.route("/signin", page("<p>sign in here</p>"))
        app = self.start_app()
        self.wait_report("shown")
        popup = self.open_popup(app, "/signin")
        app.click_close_button(popup)
        harness.wait_until(lambda: app.windows() == [app.window()], message="the pop-up closed")

        self.open_popup(app, "/signin")
        self.assertEqual(app.stop(), 0)
        state_file = os.path.join(self.home, ".config", "com.kova.675437", ".window-state")
        with open(state_file, "rb") as f:
            self.assertEqual(list(test_window_state.decode(f.read())), ["kova"])

    def test_links_of_a_popup_to_other_hosts_go_to_the_default_browser(self):
        # The pop-up shows a page of localhost; 127.0.0.1 is another host there.
        self.server.route("/signin", page(f"""
          <a href="{ORIGIN}/elsewhere" style="position:fixed;inset:0;display:block">terms</a>
          <script>window.addEventListener('pageshow', () => report('popup shown', location.href));</script>"""))
        app = self.start_app()
        self.wait_report("shown")
        popup = self.open_popup(app, "/signin")
        self.wait_report("popup shown")
        app.display.run("xdotool", "mousemove", "--window", popup, "100", "100", "click", "1")
        self.check_outcome("pop-up link", opened=[f"{ORIGIN}/elsewhere"])
        self.assertEqual(self.server.reports["popup shown"], [f"{OTHER_ORIGIN}/signin"])
        self.assertEqual(len(app.windows()), 2)

    def test_window_open_without_a_size_goes_to_the_default_browser(self):
        self.server.route("/opener", driven_page("""<button id="unsized" style="position:fixed;inset:0">x</button><script>
          unsized.addEventListener('click', () => report('returned', window.open('%s/elsewhere', '_blank')));
        </script>""" % OTHER_ORIGIN))
        app = self.start_app()
        self.wait_report("shown")
        self.go(f"{ORIGIN}/opener")
        self.mark()
        self.click(app)
        self.check_outcome("unsized", opened=[f"{OTHER_ORIGIN}/elsewhere"])
        self.assertIsNone(self.wait_report("returned"))
        self.assertEqual(app.windows(), [app.window()])


if __name__ == "__main__":
    unittest.main()
