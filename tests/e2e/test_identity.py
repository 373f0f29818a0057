"""Identity: the window class and icon the desktop sees, and the version read at start-up."""
import unittest

import harness
from harness import page


class IdentityTest(harness.AppTest):
    def test_window_class_and_icon(self):
        self.server.route("/start", page("<p>identity</p>"))
        app = self.start_app()
        window = app.window()
        wm_class = app.display.run("xprop", "-id", window, "WM_CLASS").stdout
        # The application id, which names the desktop entry; the product name stays the title's.
        self.assertEqual(wm_class.split("=", 1)[1].strip(), '"com.kova._675437", "com.kova._675437"')
        icon = app.display.run("xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON").stdout
        values = [int(v) for v in icon.split("=", 1)[1].replace("\n", " ").split(",")]
        sizes = []
        while values:  # width, height, then width * height pixels, for each image
            width, height = values[0], values[1]
            sizes.append((width, height))
            values = values[2 + width * height:]
        self.assertIn((256, 256), sizes)
        self.assertIn((16, 16), sizes)

    def test_invalid_version_stops_before_the_shell_runs(self):
        app = self.start_app(variant="bad_version")
        self.assertNotEqual(app.wait_exit(), 0)
        self.assertEqual(app.stderr.strip(), 'Invalid version "1.0": expected major.minor.patch, such as 1.0.0')


if __name__ == "__main__":
    unittest.main()
