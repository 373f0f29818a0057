"""The tray icon, the unread count and start at login, against a fake tray and launcher
(fake_tray.py) on a private session bus: the item registers only with a watcher that has a host,
its menu, activating it, closing to it and the window coming back when the tray goes; the
launcher's count from the title and from navigator.setAppBadge (never from another host's
frame); the autostart entry from the menu and from --autostart; a start with --hidden."""
import json
import os
import time
import unittest

import harness
from harness import page, wait_until, OTHER_ORIGIN

APPLICATION_ID = "com.kova._675437"
LAUNCHER_URI = f"application://{APPLICATION_ID}.desktop"
QUIT_ITEM, START_AT_LOGIN_ITEM, TOGGLE_ITEM = 4, 2, 1


def menu_items(layout):
    """[(label or type, properties)] of the menu's items, from GetLayout's answer."""
    _revision, (_root, _properties, children) = layout
    return [(properties.get("label", properties.get("type")), properties) for _id, properties, _ in children]


class TrayTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.bus = self.session_bus()
        self.server.route("/start", page("<p>app</p><script>report('loaded', location.href)</script>"))
        self.autostart = os.path.join(self.home, ".config", "autostart", APPLICATION_ID + ".desktop")

    def start(self, args=(), watcher=True, variant=None):
        self.tray = self.fake_tray(self.bus, watcher)
        return self.start_app(env={**self.bus.env(), "ZORVANE_DEBUG": "tray,badge"}, args=args, variant=variant)

    def window_states(self, app):
        """The WM_STATE of each of the program's windows the window manager manages: ["Normal"]
        when shown, ["Iconic"] when minimised, [] when hidden."""
        ids = self.display.run("xdotool", "search", "--pid", str(app.process.pid), check=False).stdout.split()
        states = []
        for window in ids:
            out = self.display.run("xprop", "-id", window, "WM_STATE", check=False).stdout
            for state in ("Normal", "Iconic"):
                if f"window state: {state}" in out:
                    states.append(state)
        return states

    def wait_states(self, app, expected, message):
        wait_until(lambda: self.window_states(app) == expected, 15, message=message)

    def registered(self):
        return self.tray.wait_record(15, registered="/StatusNotifierItem")

    def test_the_item_registers_with_its_menu_and_activating_it_toggles_the_window(self):
        app = self.start()
        app.window()
        self.wait_report("loaded")
        self.registered()
        items = menu_items(self.tray.request("layout")["layout"])
        self.assertEqual([label for label, _ in items], ["Hide Zorvane", "Start at Login", "separator", "Quit Zorvane"])
        self.assertEqual(items[1][1]["toggle-type"], "checkmark")
        self.assertEqual(items[1][1]["toggle-state"], 0)
        properties = self.tray.request("properties")
        self.assertEqual(properties["title"], "Zorvane")
        self.assertEqual(properties["pixmaps"], [[24, 24, 24 * 24 * 4], [48, 48, 48 * 48 * 4]])

        app.focus()
        place = app.geometry()
        self.tray.request("activate")
        self.wait_states(app, [], "hidden to the tray")
        self.assertEqual(menu_items(self.tray.request("layout")["layout"])[0][0], "Show Zorvane")
        self.tray.request("activate")
        self.wait_states(app, ["Normal"], "shown again")
        wait_until(lambda: app.geometry() == place, message="shown where it was")
        # The menu's item does the same.
        self.tray.request(f"click {TOGGLE_ITEM}")
        self.wait_states(app, [], "hidden from the menu")
        self.tray.request(f"click {TOGGLE_ITEM}")
        self.wait_states(app, ["Normal"], "shown from the menu")
        self.tray.request(f"click {QUIT_ITEM}")
        self.assertEqual(app.wait_exit(), 0)

    def test_closing_hides_to_the_tray_until_the_tray_goes(self):
        app = self.start()
        window = app.window()
        self.wait_report("loaded")
        self.registered()
        app.click_close_button()
        self.wait_states(app, [], "closed to the tray")
        self.assertTrue(app.alive())

        # The host leaves: the hidden window comes back, minimised, and closing minimises.
        self.tray.request("host off")
        self.wait_states(app, ["Iconic"], "back, minimised, without a host")
        self.display.run("xdotool", "windowactivate", "--sync", window, check=False)
        self.wait_states(app, ["Normal"], "shown by the user")
        app.click_close_button()
        self.wait_states(app, ["Iconic"], "minimised on close without a host")

        # The host comes back: closing hides again; then the whole tray goes away.
        shown = app.stderr.count("tray icon shown")
        self.tray.request("host on")
        wait_until(lambda: app.stderr.count("tray icon shown") > shown, message="the icon shown again")
        self.display.run("xdotool", "windowactivate", "--sync", window, check=False)
        self.wait_states(app, ["Normal"], "shown again")
        app.click_close_button()
        self.wait_states(app, [], "closed to the tray again")
        self.tray.close()
        self.wait_states(app, ["Iconic"], "back, minimised, once the watcher left")
        self.assertTrue(app.alive())

    def test_without_a_watcher_or_with_the_tray_off_closing_minimises(self):
        for watcher, variant in ((False, None), (True, "no_tray")):
            with self.subTest(watcher=watcher, variant=variant):
                app = self.start(watcher=watcher, variant=variant)
                app.window()
                self.wait_report("loaded")
                app.click_close_button()
                self.wait_states(app, ["Iconic"], "minimised")
                self.assertNotIn("tray icon shown", app.stderr)
                self.assertFalse([r for r in self.tray.records() if "registered" in r])
                self.assertEqual(app.stop(), 0)
                self.tray.close()
                self.server.reports.clear()

    def test_start_at_login_from_the_menu(self):
        app = self.start()
        app.window()
        self.registered()
        self.tray.request(f"click {START_AT_LOGIN_ITEM}")
        wait_until(lambda: os.path.exists(self.autostart), message="the autostart entry")
        with open(self.autostart) as f:
            entry = f.read()
        self.assertIn(f"Exec={self.executable()} --hidden\n", entry)
        self.assertIn("Name=Zorvane\n", entry)
        self.assertIn(f"Icon={APPLICATION_ID}\n", entry)
        wait_until(lambda: menu_items(self.tray.request("layout")["layout"])[1][1]["toggle-state"] == 1,
                   message="checked")
        self.tray.request(f"click {START_AT_LOGIN_ITEM}")
        wait_until(lambda: not os.path.exists(self.autostart), message="the entry removed")
        wait_until(lambda: menu_items(self.tray.request("layout")["layout"])[1][1]["toggle-state"] == 0,
                   message="unchecked")

        # A folder that cannot be written: one line, and the item stays unchecked.
        os.makedirs(os.path.dirname(os.path.dirname(self.autostart)), exist_ok=True)
        os.rmdir(os.path.dirname(self.autostart))
        with open(os.path.dirname(self.autostart), "w") as f:
            f.write("not a folder")
        self.tray.request(f"click {START_AT_LOGIN_ITEM}")
        wait_until(lambda: "Start at login was not turned on" in app.stderr, message="the failure's line")
        lines = [line for line in app.stderr.splitlines() if "Start at login" in line]
        self.assertEqual(len(lines), 1, app.stderr)
        self.assertIn("cannot write " + self.autostart, lines[0])
        time.sleep(0.5)
        items = menu_items(self.tray.request("layout")["layout"])
        self.assertEqual((items[1][1]["toggle-state"], items[1][1]["enabled"]), (0, True))

    def test_autostart_option_writes_and_removes_the_entry(self):
        on = self.start_app(env=self.bus.env(), args=["--autostart=on"])
        self.assertEqual(on.wait_exit(), 0, on.stderr)
        with open(self.autostart) as f:
            self.assertIn(f"Exec={self.executable()} --hidden\n", f.read())
        self.assertEqual(self.server.requests, [])  # no window, no page
        off = self.start_app(env=self.bus.env(), args=["--autostart=off"])
        self.assertEqual(off.wait_exit(), 0, off.stderr)
        self.assertFalse(os.path.exists(self.autostart))
        bad = self.start_app(env=self.bus.env(), args=["--autostart=maybe"])
        self.assertEqual(bad.wait_exit(), 2)
        self.assertEqual(bad.stderr.strip(), '--autostart takes on or off, not "maybe"')

    def test_hidden_start_loads_the_page_in_the_tray(self):
        app = self.start(args=["--hidden"])
        self.wait_report("loaded")
        self.registered()
        time.sleep(1)
        self.assertEqual(self.window_states(app), [])
        self.tray.request("activate")
        self.wait_states(app, ["Normal"], "shown from the tray")

    def test_hidden_start_without_a_tray_is_minimised(self):
        app = self.start(args=["--hidden"], watcher=False)
        self.wait_report("loaded")
        self.wait_states(app, ["Iconic"], "minimised")


# The page runs the scripts the test hands it, one per request of /script.
SCRIPT_POLLER = """<script>
setInterval(async () => { const script = await (await fetch('/script')).text(); if (script) eval(script); }, 100);
</script>"""


class UnreadCountTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.bus = self.session_bus()
        self.scripts = []
        self.server.route_handler("/script", lambda handler: handler._send(
            200, {"Content-Type": "text/plain; charset=utf-8"},
            (self.scripts.pop(0) if self.scripts else "").encode()))

    def run_in_page(self, script):
        self.scripts.append(script)

    def start(self, body):
        self.tray = self.fake_tray(self.bus)
        self.server.route("/start", page(SCRIPT_POLLER + body))
        app = self.start_app(env={**self.bus.env(), "ZORVANE_DEBUG": "badge"})
        app.window()
        self.tray.wait_record(15, registered="/StatusNotifierItem")
        return app

    def wait_update(self, count, visible):
        return wait_until(lambda: [u for u in self.tray.launcher_updates()
                                   if u["properties"] == {"count": count, "count-visible": visible}],
                          message=f"a launcher update to {count}")[0]

    def test_the_title_count_reaches_the_launcher_and_the_tray(self):
        self.server.route_handler("/title", lambda handler: handler._send(
            200, {"Content-Type": "text/plain; charset=utf-8"}, self.title.encode()))
        self.title = "(3) Inbox"
        self.start("""<script>
            setInterval(async () => { document.title = await (await fetch('/title')).text(); }, 100);
        </script>""")
        update = self.wait_update(3, True)
        self.assertEqual(update["launcher"], LAUNCHER_URI)
        wait_until(lambda: self.tray.request("properties")["title"] == "Zorvane (3)", message="the tray's title")
        self.assertEqual(self.tray.request("properties")["tooltip"], ["", [], "Zorvane (3)", "3 unread"])
        self.title = "Inbox (1,234) - me@example.com"
        self.wait_update(1234, True)
        self.title = "Inbox"
        self.wait_update(0, False)
        self.title = "(123456) Inbox"  # no count
        time.sleep(1)
        self.assertEqual(self.tray.launcher_updates()[-1]["properties"], {"count": 0, "count-visible": False})

    def test_set_app_badge_wins_over_the_title_and_other_hosts_get_nothing(self):
        frame = page("""<script>
            navigator.setAppBadge(9).then(() => report('frame', 'set'), (e) => report('frame', e.name));
        </script>""")
        self.server.route("/frame", frame)
        self.start(f"""<script>
            document.title = '(2) Inbox';
            report('types', [typeof navigator.setAppBadge, typeof navigator.clearAppBadge]);
            navigator.setAppBadge(-1).catch((e) => report('negative', e.name));
        </script>""")
        self.assertEqual(self.wait_report("types"), ["function", "function"])
        self.assertEqual(self.wait_report("negative"), "TypeError")
        self.wait_update(2, True)
        # The page's own calls, then a frame of another host.
        self.run_in_page("navigator.setAppBadge(5).then(() => report('set', 5))")
        self.assertEqual(self.wait_report("set"), 5)
        self.wait_update(5, True)
        self.run_in_page(f"document.body.insertAdjacentHTML('beforeend', '<iframe src=\"{OTHER_ORIGIN}/frame\"></iframe>')")
        self.assertEqual(self.wait_report("frame"), "NotAllowedError")
        # The title no longer counts while the page sets the badge.
        self.run_in_page("document.title = '(7) Inbox'")
        # A flood: few signals, the last value wins.
        before = len(self.tray.launcher_updates())
        self.run_in_page("for (let i = 1; i <= 3000; i++) navigator.setAppBadge(i); report('flooded', 1)")
        self.wait_report("flooded")
        self.wait_update(3000, True)
        time.sleep(1)
        updates = self.tray.launcher_updates()
        self.assertLessEqual(len(updates) - before, 12, updates[before:])
        self.assertEqual(updates[-1]["properties"], {"count": 3000, "count-visible": True})
        self.assertFalse([u for u in updates if u["properties"]["count"] in (7, 9)])
        self.run_in_page("navigator.clearAppBadge().then(() => report('cleared', 1))")
        self.wait_report("cleared")
        self.wait_update(0, False)


if __name__ == "__main__":
    unittest.main()
