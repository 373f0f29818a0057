"""The program on Wayland (GDK_BACKEND=wayland) under Weston: the toplevel's app id is the
application id, size and maximised come back while no position is saved or restored (a
Wayland client cannot know it), the close button minimises and a quit exits 0, and the tray,
the unread count and a second start's address work as under X11."""
import os
import unittest

import harness
import weston
from harness import page, wait_until
from test_tray import TOGGLE_ITEM
from test_window_state import decode, encode, record

IDENTIFIER = "com.kova.675437"
APPLICATION_ID = "com.kova._675437"


class WaylandCase(harness.AppTest):
    """A headless Weston for the class in place of the X display."""

    @classmethod
    def setUpClass(cls):
        cls.display = weston.Weston()

    def setUp(self):
        super().setUp()
        self.server.route("/start", page("<p>page</p>"))
        self.state_file = os.path.join(self.home, ".config", IDENTIFIER, ".window-state")

    def write_state(self, *fields, **flags):
        os.makedirs(os.path.dirname(self.state_file), exist_ok=True)
        with open(self.state_file, "wb") as f:
            f.write(encode([("kova", record(*fields, **flags))]))

    def saved(self):
        with open(self.state_file, "rb") as f:
            return decode(f.read())["kova"]

    def start(self):
        app = self.start_app()
        return app, self.display.wait_toplevel(app.process.pid)


class WaylandTest(WaylandCase):
    def test_the_app_id_is_the_application_id_and_no_position_is_saved(self):
        app, view = self.start()
        self.assertEqual(view["app_id"], APPLICATION_ID)  # the name of the installed desktop entry
        self.assertEqual(app.stop(), 0)
        # The configured size and no position: GTK would give the window's offset in its shadow.
        self.assertEqual(self.saved(), record(900, 640, 0, 0))

    def test_size_and_maximised_come_back_and_a_saved_position_stays_as_it_was(self):
        self.write_state(700, 500, 300, 200)
        app, _ = self.start()
        view = self.display.wait_toplevel(app.process.pid, condition=lambda v: v["opaque"][2] - v["opaque"][0] == 700,
                                          message="a window 700 wide")
        x1, y1, x2, y2 = view["opaque"]
        self.assertTrue(500 < y2 - y1 < 560, view)  # the content and GTK's own title bar
        self.assertEqual(app.stop(), 0)
        self.assertEqual(self.saved(), record(700, 500, 300, 200))

        self.write_state(700, 500, 300, 200, maximized=1)
        app, _ = self.start()
        # Maximised: the whole width of Weston's 1600-pixel output.
        self.display.wait_toplevel(app.process.pid, condition=lambda v: v["opaque"][2] - v["opaque"][0] == 1600,
                                   message="a maximised window")
        self.assertEqual(app.stop(), 0)
        self.assertEqual(self.saved(), record(700, 500, 300, 200, maximized=1))


class WaylandDesktopTest(WaylandCase):
    def test_the_tray_the_count_and_an_address_from_a_second_start(self):
        bus = self.session_bus()
        tray = self.fake_tray(bus)
        self.server.route("/start", page("""<script>
          document.title = '(3) Inbox';
          report('shown', location.href);
          // Hidden, the page draws nothing; shown again, a frame follows.
          document.addEventListener('visibilitychange', () => requestAnimationFrame(
            () => report('frame', document.visibilityState)));
        </script>"""))
        self.server.route("/inbox", page("<script>report('shown', location.href)</script>"))
        app = self.start_app(env=bus.env())
        self.display.wait_toplevel(app.process.pid)
        tray.wait_record(15, registered="/StatusNotifierItem")
        wait_until(lambda: [u for u in tray.launcher_updates() if u["properties"] == {"count": 3, "count-visible": True}],
                   message="the title's count on the launcher")

        tray.request(f"click {TOGGLE_ITEM}")
        wait_until(lambda: not self.display.toplevels(app.process.pid), message="hidden to the tray")
        tray.request(f"click {TOGGLE_ITEM}")
        # The compositor shows the window again (GTK gives it no opaque region this time) and
        # the page draws again.
        wait_until(lambda: self.display.toplevels(app.process.pid), message="shown from the tray")
        self.assertEqual(self.wait_report("frame"), "visible")

        address = f"{harness.ORIGIN}/inbox"
        second = self.start_app(env=bus.env(), args=[address])
        self.assertEqual(second.wait_exit(), 0, second.stderr)
        self.assertEqual(self.wait_report("shown", count=2), address)
        self.assertEqual(len(self.display.toplevels(app.process.pid)), 1)
        self.assertEqual(app.stop(), 0)


class WaylandPointerTest(WaylandCase):
    """Weston on its x11 backend inside the class's X display: the X pointer is its seat."""

    @classmethod
    def setUpClass(cls):
        cls.x_display = harness.Display()
        try:
            cls.display = weston.Weston("x11", cls.x_display, width=1400, height=900)
        except AssertionError:
            cls.x_display.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        cls.x_display.close()

    def click(self, x, y):
        """A click at (x, y) of Weston's output."""
        tree = self.x_display.run("xwininfo", "-root", "-tree").stdout
        output = next(line.split()[0] for line in tree.splitlines() if '"Weston Compositor' in line)
        info = self.x_display.run("xwininfo", "-id", output).stdout
        corner = {line.split(":")[0].strip(): int(line.split(":")[1]) for line in info.splitlines()
                  if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y"))}
        # The pointer enters the output from outside first: Weston follows the X pointer from the
        # moment it enters, and one that was there when the output was mapped may never have.
        self.x_display.run("xdotool", "mousemove", "--sync", "0", "0", "sleep", "0.1",
                           "mousemove", "--sync", str(corner["Absolute upper-left X"] + x),
                           str(corner["Absolute upper-left Y"] + y), "sleep", "0.1", "click", "1")

    def click_close_button(self, app):
        """Clicks GTK's close button, at the right end of its title bar, once the window has
        settled (two reads 100 ms apart agree)."""
        _, y1, x2, _ = harness.wait_steady(lambda: self.display.wait_toplevel(app.process.pid)["opaque"])
        self.click(x2 - 20, y1 + 18)

    def test_the_close_button_minimises_and_a_quit_exits_0(self):
        self.server.route("/start", page("<script>setInterval(() => report('tick', Date.now()), 300)</script>"))
        app, _ = self.start()
        self.click_close_button(app)
        wait_until(lambda: not self.display.toplevels(app.process.pid), message="the window minimised")
        ticks = len(self.server.reports.get("tick", []))
        self.wait_report("tick", count=ticks + 1)  # the page still runs
        self.assertTrue(app.alive())
        self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
