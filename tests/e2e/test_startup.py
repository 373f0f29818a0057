"""Start-up: the window, its user agent and size, the flag script, fatal stops, persistence."""
import os
import signal
import unittest

import harness
from harness import page

FLAG_PROBE = """<script>report(REPORT_NAME, window.kovaWindowTitleTransparent === true)</script>"""


class StartupTest(harness.AppTest):
    def test_window_appears_at_configured_size_with_user_agent(self):
        self.server.route("/start", page("<p>hello</p>"))
        app = self.start_app()
        request = self.server.wait_request("/start")
        self.assertEqual(request["headers"].get("User-Agent"),
                         "Mozilla/5.0 (X11; Linux x86_64) ZorvaneTest/1.0 Chrome/108.0.0.0 Safari/537.36")
        app.window()
        _, _, width, height = app.geometry()
        self.assertEqual((width, height), (900, 640))
        # The page has no title: the window shows the product name.
        self.assertEqual(app.display.run("xdotool", "getwindowname", app.window()).stdout.strip(), "Zorvane")
        self.assertTrue(os.path.isdir(os.path.join(self.home, ".config", "Zorvane")))
        self.assertEqual(os.listdir(os.path.join(self.home, ".config", "Zorvane")), [])
        self.assertEqual(app.stop(signal.SIGTERM), 0)

    def _flag_pages(self):
        # The page's own first script, in the top frame and in an iframe.
        self.server.route("/start", page(FLAG_PROBE.replace("REPORT_NAME", "'top'") + "<iframe src='/frame'></iframe>"))
        self.server.route("/frame", page(FLAG_PROBE.replace("REPORT_NAME", "'frame'")))

    def test_flag_script_only_for_the_transparent_title_bar(self):
        for variant, expected in (("default", False), ("transparent", True)):
            with self.subTest(variant=variant):
                self.server.reports.clear()
                self._flag_pages()
                app = self.start_app(variant=variant)
                self.assertIs(self.wait_report("top"), expected)
                self.assertIs(self.wait_report("frame"), expected)
                app.stop()

    def test_fatal_stops_show_no_window(self):
        for variant, message in (("no_windows", "At least one window configuration is required"),
                                 ("bad_url_type", "url type can only be web or local")):
            with self.subTest(variant=variant):
                app = self.start_app(variant=variant)
                self.assertNotEqual(app.wait_exit(), 0)
                self.assertEqual(app.stderr.strip().splitlines()[-1], message)
                out = app.display.run("xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid),
                                      check=False).stdout
                self.assertEqual(out.strip(), "")

    def test_missing_home_folder_stops_with_the_path(self):
        missing = os.path.join(self.home, "gone")
        app = self.start_app(env={"HOME": missing})
        self.assertNotEqual(app.wait_exit(), 0)
        self.assertEqual(app.stderr.strip(), f"Can't create dir {missing}/.config/Zorvane")

    def test_no_display_is_one_clear_line(self):
        app = self.start_app(env={"DISPLAY": None})
        self.assertNotEqual(app.wait_exit(), 0)
        lines = app.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("display", lines[0])

    def test_cookies_and_local_storage_survive_a_restart(self):
        self.server.route("/start", page("""<script>
          const before = {cookie: document.cookie, stored: localStorage.getItem('kept')};
          document.cookie = 'session=abc; max-age=3600; path=/';
          localStorage.setItem('kept', 'yes');
          report('seen', before);
        </script>"""))
        first = self.start_app()
        self.assertEqual(self.wait_report("seen"), {"cookie": "", "stored": None})
        self.assertEqual(first.stop(), 0)
        self.start_app()
        self.assertEqual(self.wait_report("seen", count=2), {"cookie": "session=abc", "stored": "yes"})


if __name__ == "__main__":
    unittest.main()
