"""Window state: a close request minimises the window; the quit signals save its size,
position and state, and the next start restores them before the window is shown."""
import os
import signal
import struct
import unittest

import harness
from harness import page, wait_until

IDENTIFIER = "com.kova.675437"
RECORD = struct.Struct("<ddiiBBBB")  # width, height, x, y, maximized, visible, decorated, fullscreen


def encode(records):
    out = struct.pack("<Q", len(records))
    for label, record in records:
        raw = label.encode("utf-8")
        out += struct.pack("<Q", len(raw)) + raw + RECORD.pack(*record)
    return out


def decode(data):
    (count,), offset, records = struct.unpack_from("<Q", data), 8, {}
    for _ in range(count):
        (length,) = struct.unpack_from("<Q", data, offset)
        label = data[offset + 8:offset + 8 + length].decode("utf-8")
        records[label] = RECORD.unpack_from(data, offset + 8 + length)
        offset += 8 + length + RECORD.size
    assert offset == len(data), "trailing bytes"
    return records


def record(width, height, x, y, maximized=0, visible=1, decorated=1, fullscreen=0):
    return (float(width), float(height), x, y, maximized, visible, decorated, fullscreen)


CONFIGURED = (900, 640)  # the default variant's window size


class WindowStateTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/start", page("<p>page</p>"))
        self.folder = os.path.join(self.home, ".config", IDENTIFIER)
        self.state_file = os.path.join(self.folder, ".window-state")

    def write_state(self, data):
        os.makedirs(self.folder, exist_ok=True)
        with open(self.state_file, "wb") as f:
            f.write(data)

    def read_state(self):
        with open(self.state_file, "rb") as f:
            return f.read()

    def frame(self, app):
        """(x, y, width, height): the outer frame's corner and the content size."""
        x, y, width, height = app.geometry()
        left, _, top, _ = app.frame_extents()
        return (x - left, y - top, width, height)

    def wait_frame(self, app, expected):
        try:
            wait_until(lambda: self.frame(app) == expected, 5, message=f"frame {expected}")
        except AssertionError:
            self.assertEqual(self.frame(app), expected)

    def wait_wm_state(self, app, atoms, present=True):
        wait_until(lambda: set(atoms) <= app.net_wm_state() if present else not set(atoms) & app.net_wm_state(),
                   10, message=f"{atoms} {'set' if present else 'cleared'}")

    def toggle_maximised(self, app):
        # A double click on the title bar, as a user would.
        x, y, width, _ = self.frame(app)
        app.display.run("xdotool", "mousemove", str(x + width // 2), str(y + 8), "click", "--repeat", "2",
                        "--delay", "80", "1")

    def test_close_minimises_and_keeps_the_page_and_quitting_minimised_records_it_hidden(self):
        self.server.route("/start", page("""<script>
          const token = Math.random();
          report('loaded', token);
          addEventListener('keydown', (event) => { if (event.key === 'q') report('key', token); });
        </script>"""))
        app = self.start_app()
        token = self.wait_report("loaded")
        start_frame = self.frame(app)
        self.assertEqual(start_frame[2:], CONFIGURED)
        app.click_close_button()
        self.wait_wm_state(app, ["_NET_WM_STATE_HIDDEN"])
        self.assertTrue(app.alive())

        app.focus()
        self.wait_wm_state(app, ["_NET_WM_STATE_HIDDEN"], present=False)
        self.wait_frame(app, start_frame)  # openbox slides the frame back in
        app.key("q")
        self.assertEqual(self.wait_report("key"), token)
        self.assertEqual(self.server.reports["loaded"], [token])  # never reloaded

        app.click_close_button()
        self.wait_wm_state(app, ["_NET_WM_STATE_HIDDEN"])
        self.wait_frame(app, start_frame)  # slid away while iconifying, then put back
        self.assertEqual(app.stop(signal.SIGTERM), 0)
        self.assertEqual(decode(self.read_state()), {"kova": record(*CONFIGURED, *start_frame[:2], visible=0)})

        # Saved as not visible, the window is shown at the next start all the same.
        again = self.start_app()
        self.wait_frame(again, start_frame)
        self.assertNotIn("_NET_WM_STATE_HIDDEN", again.net_wm_state())

    def test_each_quit_signal_saves_the_window_as_it_is_and_exits_0(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                if os.path.exists(self.state_file):
                    os.remove(self.state_file)
                app = self.start_app()
                window = app.window()
                app.display.run("xdotool", "windowmove", "--sync", window, "230", "170")
                app.display.run("xdotool", "windowsize", "--sync", window, "1000", "700")
                self.wait_frame(app, (230, 170, 1000, 700))
                visible = app.display.run("xdotool", "search", "--onlyvisible", "--pid", str(app.process.pid))
                self.assertEqual(visible.stdout.split(), [window])  # one window, and one only
                self.assertEqual(app.stop(number), 0)
                data = self.read_state()
                self.assertEqual(len(data), 48)
                self.assertEqual(decode(data), {"kova": record(1000, 700, 230, 170)})
                self.assertEqual(os.listdir(self.folder), [".window-state"])  # no temporary file left

    def test_a_saved_state_is_restored_and_other_labels_survive(self):
        others = [("settings", record(123.5, 456.25, -7, 9, 1, 0, 0, 1)), ("fenêtre", record(1, 2, 3, 4))]
        self.write_state(encode([("kova", record(760, 520, 310, 210))] + others))
        app = self.start_app()
        app.window()
        # Already in place when the window first shows, not moved there afterwards.
        self.assertEqual(self.frame(app), (310, 210, 760, 520))
        self.assertEqual(app.stop(), 0)
        self.assertEqual(decode(self.read_state()), {"kova": record(760, 520, 310, 210), **dict(others)})

    def test_a_position_not_strictly_inside_a_screen_is_not_applied_but_the_size_is(self):
        for x, y in ((5000, 5000), (0, 0)):
            with self.subTest(position=(x, y)):
                self.write_state(encode([("kova", record(700, 500, x, y))]))
                app = self.start_app()
                app.window()
                wait_until(lambda: self.frame(app)[2:] == (700, 500), message="the saved size",
                           details=lambda: f"have {self.frame(app)}")
                frame_x, frame_y, _, _ = self.frame(app)
                self.assertTrue(0 < frame_x < 1600 - 700 and 0 < frame_y < 1000 - 500, self.frame(app))
                app.stop()

    def test_an_undecodable_or_default_file_restores_nothing_and_is_rewritten_at_exit(self):
        corrupt = bytearray(encode([("kova", record(700, 500, 300, 200))]))
        corrupt[-3] = 2  # the "visible" byte
        for name, data in (("corrupt", bytes(corrupt)), ("default record", encode([("kova", record(0, 0, 0, 0))]))):
            with self.subTest(file=name):
                self.write_state(data)
                app = self.start_app()
                app.window()
                x, y, width, height = self.frame(app)
                self.assertEqual((width, height), CONFIGURED)
                self.assertEqual(app.stop(), 0)
                self.assertEqual(decode(self.read_state()), {"kova": record(width, height, x, y)})

    def test_a_fifo_in_place_of_the_file_is_ignored_and_replaced_at_exit(self):
        os.makedirs(self.folder, exist_ok=True)
        os.mkfifo(self.state_file)
        app = self.start_app()
        app.window()  # start-up does not wait for a writer on the FIFO
        x, y, width, height = self.frame(app)
        self.assertEqual((width, height), CONFIGURED)
        self.assertEqual(app.stop(), 0)
        self.assertEqual(decode(self.read_state()), {"kova": record(width, height, x, y)})

    def test_a_maximised_window_keeps_its_size_and_position_and_comes_back_maximised(self):
        maximised = ["_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"]
        self.write_state(encode([("kova", record(800, 600, 250, 150))]))
        app = self.start_app()
        self.wait_frame(app, (250, 150, 800, 600))
        self.toggle_maximised(app)
        self.wait_wm_state(app, maximised)
        self.assertEqual(app.stop(), 0)
        self.assertEqual(decode(self.read_state()), {"kova": record(800, 600, 250, 150, maximized=1)})

        again = self.start_app()
        again.window()
        self.wait_wm_state(again, maximised)
        self.toggle_maximised(again)
        self.wait_wm_state(again, maximised, present=False)
        self.wait_frame(again, (250, 150, 800, 600))

    def test_a_full_screen_window_comes_back_full_screen_and_keeps_its_windowed_size(self):
        self.write_state(encode([("kova", record(800, 600, 250, 150, fullscreen=1))]))
        app = self.start_app()
        app.window()
        self.wait_wm_state(app, ["_NET_WM_STATE_FULLSCREEN"])
        self.assertEqual(app.stop(), 0)
        self.assertEqual(decode(self.read_state()), {"kova": record(800, 600, 250, 150, fullscreen=1)})

    def test_a_fixed_size_window_takes_the_saved_size(self):
        self.write_state(encode([("kova", record(700, 500, 300, 200))]))
        app = self.start_app(variant="fixed_size")
        self.wait_frame(app, (300, 200, 700, 500))


if __name__ == "__main__":
    unittest.main()
