"""Event script in the real engine: shortcuts and per-site zoom from real key presses, link
routing from real clicks, downloads of script-made blob and data links, the window.open
replacement and the input-method filter.

Every page polls /next, so one running program walks through many pages: the test queues an
address and waits until the page reports that it is shown."""
import json
import os
import queue
import time
import unittest

import harness
from harness import ORIGIN, OTHER_ORIGIN, page

DRIVER = """<script>
window.addEventListener('pageshow', () => report('shown', location.href));
window.addEventListener('unhandledrejection', (e) => report('unhandled rejection', String(e.reason)));
setInterval(async () => {
  const next = await (await fetch('/next')).text();
  if (next) location.href = next;
}, 50);
</script>"""

PDF_BYTES = b"%PDF-1.4 report\n\x00\x01\x02\xff"
PLAIN_BYTES = b"<!doctype html><p>plain page</p>"


def driven_page(body="", head=""):
    return page(body + DRIVER, head)


def link_page(href, target=None, download=None):
    """One link covering the whole viewport, so a click anywhere in the window hits it."""
    attributes = f' href="{href}"'
    if target is not None:
        attributes += f' target="{target}"'
    if download is not None:
        attributes += f' download="{download}"'
    return driven_page(f'<a id="link"{attributes} style="position:fixed;inset:0;display:block">link</a>')


class EventScriptTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.next_pages = queue.Queue()
        self.server.route_handler("/next", self._answer_next)
        self.server.route("/start", driven_page("<p>start</p>"))
        self.opened_record = harness.install_fake_url_handler(self.home)

    def _answer_next(self, handler):
        try:
            body = self.next_pages.get_nowait().encode()
        except queue.Empty:
            body = b""
        handler._send(200, {"Content-Type": "text/plain"}, body)

    # --- driving -------------------------------------------------------------------------

    def shown(self):
        return list(self.server.reports.get("shown", []))

    def go(self, url):
        """Moves the window to `url`, waits until the page is shown and returns the number of
        pages shown up to it (what the page does next comes after)."""
        mark = len(self.shown())
        self.next_pages.put(url)
        harness.wait_until(lambda: url in self.shown()[mark:], message=f"{url} shown")
        return self.shown().index(url, mark) + 1

    def press(self, app, chord):
        """A key chord such as "ctrl+shift+equal", with the key released before the modifiers,
        as a person releases it (the shortcuts look at the modifiers on release)."""
        *modifiers, key = chord.split("+")
        command = ["xdotool"]
        for modifier in modifiers:
            command += ["keydown", modifier]
        command += ["key", key]
        for modifier in reversed(modifiers):
            command += ["keyup", modifier]
        app.display.run(*command)

    def click(self, app, modifier=None):
        command = ["xdotool"]
        if modifier:
            command += ["keydown", modifier]
        command += ["mousemove", "--window", app.window(), "300", "300", "click", "1"]
        if modifier:
            command += ["keyup", modifier]
        app.display.run(*command)

    def opened(self):
        return harness.read_lines(self.opened_record)

    def saved_files(self):
        found = {}
        for name in os.listdir(self.downloads):
            with open(os.path.join(self.downloads, name), "rb") as f:
                found[name] = f.read()
        return found

    def native_fetch_only(self, path, since):
        """True when `path` was fetched since request number `since`, and never by the web view
        itself: the native downloader sends no user agent."""
        requests = [r for r in self.server.requests[since:] if r["path"] == path]
        return bool(requests) and all("User-Agent" not in r["headers"] for r in requests)

    def mark(self):
        self._marks = {"opened": len(self.opened()), "shown": len(self.shown()),
                       "requests": len(self.server.requests)}
        for file_name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, file_name))

    def check_outcome(self, name, opened=(), saved=None, fetched=None, navigated=None):
        """Waits for the expected effects of one action, then checks that nothing else
        happened: no other address opened outside, no other file saved, no other page shown.
        `saved` maps file names to their bytes; `fetched` is the address path the native
        downloader fetched them from."""
        mark_opened, mark_shown, mark_requests = self._marks["opened"], self._marks["shown"], self._marks["requests"]
        if opened:
            harness.wait_until(lambda: self.opened()[mark_opened:] == list(opened), message=f"{name}: opened")
        for file_name, content in (saved or {}).items():
            harness.wait_until(lambda: self.saved_files().get(file_name) == content, message=f"{name}: {file_name}")
        if navigated:
            harness.wait_until(lambda: navigated in self.shown()[mark_shown:], message=f"{name}: navigated")
        time.sleep(0.7)  # room for anything that should not happen
        self.assertEqual(self.opened()[mark_opened:], list(opened), name)
        self.assertEqual(sorted(self.saved_files()), sorted(saved or {}), name)
        self.assertEqual(self.shown()[mark_shown:], [navigated] if navigated else [], name)
        self.assertFalse(self.server.has_report("unhandled rejection"), name)
        if fetched:
            self.assertTrue(self.native_fetch_only(fetched, mark_requests), f"{name}: fetched natively")

    # --- tests ---------------------------------------------------------------------------

    def test_address_rules(self):
        # The page's own script calls the event script's global functions.
        download_cases = {
            "http://h/a.pdf": True, "http://h/a.PDF": True, "http://h/a.tar.gz": True, "http://h/b.3gp": True,
            "http://h/b.m3u8": True, "http://h/d/x.xlsx": True, "http://h/a.pdf#part.ZIP": True,
            "http://h/a.pdf?x=1": False, "http://h/a.pdfx": False, "http://h/apdf": False,
            "http://h/a.exe": False, "http://h/a.html": False, "http://h/": False,
        }
        filename_cases = {
            "http://h/dir/file.pdf?q=1#f": "file.pdf", "http://h/dir/": "", "http://h/a%20b.txt": "a%20b.txt",
            f"blob:{ORIGIN}/1d2c": "1d2c", "data:text/plain;base64,aGk=": "plain;base64,aGk=",
        }
        self.server.route("/start", driven_page(f"""<script>
          const downloads = {json.dumps(list(download_cases))};
          const names = {json.dumps(list(filename_cases))};
          window.addEventListener('load', () => report('rules', {{
            downloads: downloads.map(isDownloadLink), names: names.map(getFilenameFromUrl),
            hosts: [externalDownLoadLink, externalTargetLink]}}));
        </script>"""))
        self.start_app()
        seen = self.wait_report("rules")
        self.assertEqual(dict(zip(download_cases, seen["downloads"])), download_cases)
        self.assertEqual(dict(zip(filename_cases, seen["names"])), filename_cases)
        self.assertEqual(seen["hosts"], [["downloads-off.invalid"], ["targets-out.invalid"]])

    def test_zoom_shortcuts(self):
        cases = [
            # stored level before the page loads, key, level afterwards
            (None, "ctrl+equal", "110%"),
            (None, "ctrl+minus", "90%"),
            ("150%", "ctrl+0", "100%"),
            ("100%", "ctrl+shift+equal", "110%"),  # Shift turns "=" into "+"
            ("200%", "ctrl+equal", "200%"),
            ("30%", "ctrl+minus", "30%"),
            ("25%", "ctrl+equal", "35%"),
            ("250%", "ctrl+minus", "240%"),
            ("110.5%", "ctrl+equal", "120%"),
            ("large", "ctrl+equal", "110%"),  # written by the page itself: counts as 100
        ]
        self.server.route("/zoom", driven_page("""<script>
          const stored = new URLSearchParams(location.search).get('stored');
          if (stored === null) localStorage.removeItem('htmlZoom'); else localStorage.setItem('htmlZoom', stored);
          window.addEventListener('load', () => report('restored', document.documentElement.style.zoom));
          window.addEventListener('keyup', (e) => {
            if (['Control', 'Shift'].includes(e.key)) return;
            setTimeout(() => report('zoom', {key: e.key, zoom: document.documentElement.style.zoom,
                                             stored: localStorage.getItem('htmlZoom')}));
          });
        </script>"""))
        app = self.start_app()
        self.wait_report("shown")
        app.focus()
        for number, (stored, key, expected) in enumerate(cases, start=1):
            with self.subTest(stored=stored, key=key):
                self.go(f"{ORIGIN}/zoom" + (f"?stored={stored}" if stored else f"?case={number}"))
                restored = self.wait_report("restored", count=number)
                self.assertEqual(restored, stored if stored and stored[0].isdigit() else "")
                self.press(app, key)
                seen = self.wait_report("zoom", count=number)
                self.assertEqual((seen["zoom"], seen["stored"]), (expected, expected), seen)

    def test_zoom_is_kept_per_origin_and_navigation_shortcuts(self):
        # A tall page with a frame of its own origin and one of another origin; "n" (no
        # modifier, not a shortcut) makes the page itself go to a second page of its origin.
        frame = page("""<script>
          window.addEventListener('load', () => report('frame', {
            origin: location.origin, zoom: document.documentElement.style.zoom}));
        </script>""")
        self.server.route("/frame", frame)
        self.server.route("/tall", driven_page(f"""
          <iframe src="/frame"></iframe><iframe src="{OTHER_ORIGIN}/frame"></iframe>
          <div style="height:5000px">tall</div>
          <script>
          window.addEventListener('keyup', (e) => {{
            if (e.key === 'n') location.href = '/second';
            if (['Control', 'n'].includes(e.key)) return;
            setTimeout(() => report('after', {{key: e.key, zoom: document.documentElement.style.zoom,
                                               scrollY: Math.round(scrollY),
                                               bottom: document.documentElement.scrollHeight - innerHeight}}));
          }});
          </script>"""))
        self.server.route("/second", driven_page("""<script>
          window.addEventListener('pageshow', () => report('second', document.documentElement.style.zoom));
        </script>"""))
        app = self.start_app()
        self.wait_report("shown")
        app.focus()
        tall = f"{ORIGIN}/tall"
        self.go(tall)
        frames = sorted((self.wait_report("frame", count=n)["origin"], self.wait_report("frame", count=n)["zoom"])
                        for n in (1, 2))
        self.assertEqual(frames, [(ORIGIN, ""), (OTHER_ORIGIN, "")])

        self.press(app, "ctrl+equal")
        self.assertEqual(self.wait_report("after")["zoom"], "110%")
        self.press(app, "ctrl+Down")
        after = self.wait_report("after", count=2)
        self.assertGreater(after["scrollY"], 1000)
        self.assertEqual(after["scrollY"], after["bottom"])
        self.press(app, "ctrl+Up")
        self.assertEqual(self.wait_report("after", count=3)["scrollY"], 0)

        # Ctrl+R reloads: the level comes back, for the frame of the same origin too, while
        # the other origin keeps its own (none).
        mark = len(self.shown())
        self.press(app, "ctrl+r")
        harness.wait_until(lambda: tall in self.shown()[mark:], message="the reload")
        frames = sorted((self.wait_report("frame", count=n)["origin"], self.wait_report("frame", count=n)["zoom"])
                        for n in (3, 4))
        self.assertEqual(frames, [(ORIGIN, "110%"), (OTHER_ORIGIN, "")])

        # History: another page of the origin has the level too; Ctrl+[ and Ctrl+] move back
        # and forth.
        app.key("n")
        self.assertEqual(self.wait_report("second"), "110%")
        mark = len(self.shown())
        self.press(app, "ctrl+bracketleft")
        harness.wait_until(lambda: tall in self.shown()[mark:], message="back")
        mark = len(self.shown())
        self.press(app, "ctrl+bracketright")
        harness.wait_until(lambda: f"{ORIGIN}/second" in self.shown()[mark:], message="forward")

    def test_link_routing(self):
        self.server.route("/files/report.pdf", PDF_BYTES, content_type="application/pdf")
        self.server.route("/files/plain", PLAIN_BYTES)
        # Served as a page, so that a navigation to it shows it rather than downloading it.
        self.server.route("/files/shown.pdf", driven_page("<p>shown</p>"))
        self.server.route("/elsewhere", driven_page("<p>elsewhere</p>"))
        elsewhere = f"{OTHER_ORIGIN}/elsewhere"
        cases = [
            # variant, page origin, name, link (href, target, download), modifier, expected outcome
            ("default", ORIGIN, "other host, _blank", (elsewhere, "_blank", None), None, {"opened": [elsewhere]}),
            ("default", ORIGIN, "other host, _new", (elsewhere, "_new", None), None, {"opened": [elsewhere]}),
            ("default", ORIGIN, "other host, no target", (elsewhere, None, None), None, {"navigated": elsewhere}),
            ("default", ORIGIN, "same host, _blank", ("/files/shown.pdf?page=2", "_blank", None), None,
             {"navigated": f"{ORIGIN}/files/shown.pdf?page=2"}),
            ("default", ORIGIN, "same-host file", ("/files/report.pdf", None, None), None,
             {"saved": {"report.pdf": PDF_BYTES}, "fetched": "/files/report.pdf"}),
            ("default", ORIGIN, "upper-case extension", ("/files/report.pdf#x.PDF", None, None), None,
             {"saved": {"report.pdf": PDF_BYTES}, "fetched": "/files/report.pdf"}),
            ("default", ORIGIN, "Ctrl-click", ("/files/plain", None, None), "ctrl",
             {"saved": {"plain": PLAIN_BYTES}, "fetched": "/files/plain"}),
            ("default", ORIGIN, "download attribute names the file", ("/files/plain", None, "saved.html"), None,
             {"saved": {"saved.html": PLAIN_BYTES}, "fetched": "/files/plain"}),
            ("default", ORIGIN, "file with a query", ("/files/shown.pdf?download=1", None, None), None,
             {"navigated": f"{ORIGIN}/files/shown.pdf?download=1"}),
            # On another site the shell refuses the page's requests: nothing happens, and the
            # page sees no error.
            ("default", OTHER_ORIGIN, "refused: other host, _blank", (f"{ORIGIN}/elsewhere", "_blank", None), None, {}),
            ("default", OTHER_ORIGIN, "refused: Ctrl-click", ("/files/plain", None, None), "ctrl", {}),
            ("host_lists", ORIGIN, "host never downloads by click", ("/files/shown.pdf", None, None), None,
             {"navigated": f"{ORIGIN}/files/shown.pdf"}),
            ("host_lists", ORIGIN, "host sends other hosts out", (elsewhere, None, None), None, {"opened": [elsewhere]}),
        ]
        for variant in ("default", "host_lists"):
            self.server.reports.clear()
            app = self.start_app(variant=variant)
            self.wait_report("shown")
            for number, (case_variant, origin, name, (href, target, download), modifier, expected) in enumerate(cases):
                if case_variant != variant:
                    continue
                with self.subTest(name):
                    path = f"/link/{number}"
                    self.server.route(path, link_page(href, target, download))
                    self.go(origin + path)
                    self.mark()
                    self.click(app, modifier)
                    self.check_outcome(name, **expected)
            app.stop()

    def test_page_made_links_and_window_open(self):
        self.server.route("/elsewhere", driven_page("<p>elsewhere</p>"))
        elsewhere = f"{OTHER_ORIGIN}/elsewhere"
        make_link = """const link = document.createElement('a'); link.href = %s; link.download = %s;"""
        cases = [
            # name, script run once the page has loaded, expected outcome
            ("blob link", make_link % ("URL.createObjectURL(new Blob([new Uint8Array([0, 1, 2, 255])]))", "'blob.bin'")
             + "link.click();", {"saved": {"blob.bin": b"\x00\x01\x02\xff"}}),
            ("blob link after revoke",
             "const url = URL.createObjectURL(new Blob(['kept after revoke']));"
             + make_link % ("url", "'revoked.txt'") + "URL.revokeObjectURL(url); link.click();",
             {"saved": {"revoked.txt": b"kept after revoke"}}),
            ("base64 data link", make_link % ("'data:application/octet-stream;base64,AAEC/w=='", "'data.bin'")
             + "link.click();", {"saved": {"data.bin": b"\x00\x01\x02\xff"}}),
            ("percent-encoded data link", make_link % ("'data:text/csv,caf%C3%A9,b%0A1,2'", "'table.csv'")
             + "link.click();", {"saved": {"table.csv": "café,b\n1,2".encode()}}),
            ("data link that is not base64", make_link % ("'data:;base64,@@@@'", "'bad.bin'") + "link.click();", {}),
            ("made link to a file", make_link % ("'/files/report.pdf'", "''") + "link.click();",
             {"opened": [f"{ORIGIN}/files/report.pdf"]}),
            ("window.open sized", f"window.open('{elsewhere}', 'signin', 'width=500,height=600');",
             {"navigated": elsewhere}),
            ("window.open plain", "window.open('sub/page?q=1#f');", {"opened": [f"{ORIGIN}/action/7/sub/page?q=1#f"]}),
            ("window.open AppleAuthentication",
             f"window.open('{elsewhere}', 'AppleAuthentication', 'width=500');", {}),
            ("window.open without address", "window.open();", {}),
        ]
        app = self.start_app()
        self.wait_report("shown")
        for number, (name, script, expected) in enumerate(cases):
            with self.subTest(name):
                path = f"/action/{number}/here"
                self.server.route(path, driven_page(
                    f"<script>window.addEventListener('load', () => {{ {script} }});</script>"))
                self.mark()  # before the page acts
                self._marks["shown"] = self.go(ORIGIN + path)
                self.check_outcome(name, **expected)

    def test_input_method_key_presses_never_reach_the_page(self):
        # Ctrl+Shift+U starts a character entry in GTK's own input method; the keys up to the
        # Enter that confirms it are composed, and the page would see them with key code 229.
        self.server.route("/start", driven_page("""<input id="field" autofocus><script>
          const seen = {window: [], field: [], document: []};
          window.addEventListener('keydown', (e) => seen.window.push(e.keyCode), true);
          document.addEventListener('keydown', (e) => seen.document.push(e.keyCode));
          field.addEventListener('keydown', (e) => {
            seen.field.push(e.keyCode);
            if (e.key === 'x') setTimeout(() => report('keys', {seen, value: field.value}));
          });
        </script>"""))
        app = self.start_app()
        self.wait_report("shown")
        app.focus()
        self.press(app, "ctrl+shift+u")
        app.key("e", "9", "Return", "x")
        seen = self.wait_report("keys")
        self.assertIn(229, seen["seen"]["window"])
        self.assertNotIn(229, seen["seen"]["field"])
        self.assertNotIn(229, seen["seen"]["document"])
        self.assertEqual(seen["value"], "\u00e9x")  # the composition itself went through

    def test_drag_strip_moves_the_window_and_toggles_full_screen(self):
        # The transparent build's title-bar sheet places the strip on a Mac platform.
        self.server.route("/start", driven_page("<p>page</p>", head="""<script>
          Object.defineProperty(Navigator.prototype, 'platform', {get() { return 'MacIntel'; }});
        </script>"""))
        app = self.start_app(variant="transparent")
        self.wait_report("shown")
        window = app.window()
        double_click = ["xdotool", "mousemove", "--window", window, "400", "8", "click", "--repeat", "2", "1"]
        app.display.run(*double_click)
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in app.net_wm_state(), message="full screen")
        time.sleep(1)  # past the double-click time, or the next two clicks count as a third and fourth
        app.display.run(*double_click)
        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in app.net_wm_state(), message="left full screen")

        # The move starts once the page's request has reached the window, with the button held.
        harness.wait_until(lambda: app.geometry()[2] == 900, message="the window's own size back")
        x, y, _, _ = app.geometry()
        app.display.run("xdotool", "mousemove", "--window", window, "400", "8", "mousedown", "1", "sleep", "0.5",
                        "mousemove_relative", "40", "30", "sleep", "0.2", "mousemove_relative", "40", "30",
                        "sleep", "0.2", "mouseup", "1")
        harness.wait_until(lambda: app.geometry()[:2] != (x, y), message="the window moved")
        moved_x, moved_y, _, _ = app.geometry()
        self.assertGreater(moved_x, x)
        self.assertGreater(moved_y, y)


if __name__ == "__main__":
    unittest.main()
