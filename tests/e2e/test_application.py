"""The application on the desktop: one instance per app on the session bus (a second start
brings the running window back and exits 0), a start without a session bus, and Ctrl+Q."""
import os
import time
import unittest

import harness
from harness import page, wait_until
from test_window_state import IDENTIFIER, decode, record


NO_BUS_LINE = "No session bus is reachable"


class ApplicationTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/start", page("<p>app</p><script>report('loaded', document.title)</script>"))

    def active_window(self):
        return self.display.run("xdotool", "getactivewindow", check=False).stdout.strip()

    def test_a_second_start_brings_back_the_running_window_and_exits_0(self):
        bus = self.session_bus()
        first = self.start_app(env=bus.env())
        window = first.window()
        self.wait_report("loaded")
        self.display.run("xdotool", "windowminimize", "--sync", window)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in first.net_wm_state(), message="minimised")

        second = self.start_app(env=bus.env())
        self.assertEqual(second.wait_exit(), 0)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in first.net_wm_state(), message="de-iconified")
        wait_until(lambda: self.active_window() == window, message="the running window is the active one")
        self.assertTrue(first.alive())
        # Still the one page: nothing was loaded again, and no line about the bus was printed.
        time.sleep(1)
        self.assertEqual(len(self.server.reports["loaded"]), 1)
        self.assertNotIn(NO_BUS_LINE, first.stderr + second.stderr)

        # Once more with the window behind another one and not minimised.
        self.display.run("xdotool", "windowminimize", "--sync", window)
        third = self.start_app(env=bus.env())
        self.assertEqual(third.wait_exit(), 0)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in first.net_wm_state(), message="de-iconified again")

    def test_apps_with_different_identifiers_run_side_by_side(self):
        bus = self.session_bus()
        default = self.start_app(env=bus.env())
        other = self.start_app(env=bus.env(), variant="other_app")
        default.window()
        other.window()
        self.wait_report("loaded", count=2)
        self.assertTrue(default.alive())
        self.assertTrue(other.alive())
        # And each still hands over to itself.
        again = self.start_app(env=bus.env(), variant="other_app")
        self.assertEqual(again.wait_exit(), 0)
        self.assertTrue(other.alive())

    def test_without_a_session_bus_the_program_starts_alone_and_says_so(self):
        missing = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.home, "no-bus")}
        app = self.start_app(env=missing)
        app.window()
        self.wait_report("loaded")
        self.assertTrue(app.alive())
        lines = [line for line in app.stderr.splitlines() if NO_BUS_LINE in line]
        self.assertEqual(len(lines), 1, app.stderr)
        # Quitting still takes the ordinary exit path.
        self.assertEqual(app.stop(), 0)

    def test_ctrl_q_without_the_menu_quits_with_status_0_and_saves_the_window(self):
        state_file = os.path.join(self.home, ".config", IDENTIFIER, ".window-state")
        app = self.start_app(variant="menu_off")
        window = app.window()
        self.wait_report("loaded")
        self.display.run("xdotool", "windowmove", "--sync", window, "210", "150")
        self.display.run("xdotool", "windowsize", "--sync", window, "820", "560")
        wait_until(lambda: app.geometry()[2:] == (820, 560), message="resized")
        app.focus()
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        with open(state_file, "rb") as f:
            saved = decode(f.read())
        self.assertEqual(saved["kova"][:2], (820.0, 560.0))
        self.assertEqual(saved["kova"][4:], record(820, 560, 0, 0)[4:])


if __name__ == "__main__":
    unittest.main()
