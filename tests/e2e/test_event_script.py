"""Event script in the real engine: shortcuts and per-site zoom from real key presses, link
routing from real clicks, downloads of script-made blob and data links, the window.open
replacement and the input-method filter.

Pages are driven as driving.py describes."""
import json
import time
import unittest

import harness
from driving import PDF_BYTES, PLAIN_BYTES, DrivenAppTest, driven_page, link_page
from harness import ORIGIN, OTHER_ORIGIN, page


class EventScriptTest(DrivenAppTest):

    def test_site_names_stay_the_sites_own(self):
        # Top-level names the page scripts once declared in every page: a site declaring them
        # loads, its own setZoom is never called by the zoom keys, and the keys still zoom. A
        # frame of the site sees none of them, and only the two functions the native side calls.
        old_names = ["shortcuts", "setZoom", "zoomCommon", "zoomIn", "zoomOut", "handleShortcut", "isDownloadLink",
                     "externalDownLoadLink", "externalTargetLink", "setDefaultZoom", "getFilenameFromUrl",
                     "blobToUrlCaches"]
        self.server.route("/start", driven_page("""<iframe src="/plain"></iframe><script>
          let shortcuts = 'site';
          const isDownloadLink = 'site';
          var blobToUrlCaches = 'site';
          function setZoom(level) { report('site setZoom', level); }
          function zoomIn() { report('site zoomIn', null); }
          window.addEventListener('load', () => report('site', [shortcuts, isDownloadLink, blobToUrlCaches]));
          window.addEventListener('keyup', (e) => {
            if (e.key === '=') setTimeout(() => report('zoom', document.documentElement.style.zoom));
          });
        </script>"""))
        self.server.route("/plain", page(f"""<script>
          const declared = (name) => {{
            try {{ (0, eval)(name); return true; }} catch (error) {{ return false; }}
          }};
          window.addEventListener('load', () => report('frame', {{
            declared: {json.dumps(old_names)}.filter(declared),
            native: [typeof showUrlModal, typeof kovaToast]}}));
        </script>"""))
        app = self.start_app()
        self.assertEqual(self.wait_report("site"), ["site", "site", "site"])
        self.assertEqual(self.wait_report("frame"), {"declared": [], "native": ["function", "function"]})
        self.wait_report("shown")
        app.focus()
        self.press(app, "ctrl+equal")
        self.assertEqual(self.wait_report("zoom"), "110%")
        time.sleep(0.5)
        self.assertFalse(self.server.has_report("site setZoom"))
        self.assertFalse(self.server.has_report("site zoomIn"))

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

    def test_zoom_keys_the_page_handles_itself_are_left_to_it(self):
        # A canvas editor's own Ctrl+=, from a key-down handler on window in the bubbling phase.
        self.server.route("/start", driven_page("""<script>
          localStorage.removeItem('htmlZoom');
          window.addEventListener('keydown', (e) => {
            if (e.ctrlKey && e.key === '=') {
              e.preventDefault();
              report('canvas zoom', e.key);
            }
          });
          window.addEventListener('keyup', (e) => {
            if (['=', '-'].includes(e.key)) setTimeout(() => report('zoom', {
              key: e.key, zoom: document.documentElement.style.zoom, stored: localStorage.getItem('htmlZoom')}));
          });
        </script>"""))
        app = self.start_app()
        self.wait_report("shown")
        app.focus()
        self.press(app, "ctrl+equal")
        self.assertEqual(self.wait_report("canvas zoom"), "=")
        self.assertEqual(self.wait_report("zoom"), {"key": "=", "zoom": "", "stored": None})
        self.press(app, "ctrl+minus")  # not the page's: the page zooms
        self.assertEqual(self.wait_report("zoom", count=2), {"key": "-", "zoom": "90%", "stored": "90%"})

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
            # On another site the shell refuses the page's requests and the page sees no error: a
            # link asking for a new window is left to the web view, which the shell routes
            # itself; a download by click does not happen.
            ("default", OTHER_ORIGIN, "refused: other host, _blank", (f"{ORIGIN}/elsewhere", "_blank", None), None,
             {"opened": [f"{ORIGIN}/elsewhere"]}),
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

    def test_one_click_hands_a_link_over_once(self):
        # Links to another host asking for a new window, as real sites make them; each real
        # click must reach the default browser exactly once.
        elsewhere = f"{OTHER_ORIGIN}/elsewhere"
        cover = "position:fixed;inset:0;display:block"
        markup = f'<a id="link" href="{elsewhere}" target="_blank" rel="noopener noreferrer" style="{cover}">out</a>'
        made = f"""<script>
          document.addEventListener('DOMContentLoaded', () => {{
            const link = document.createElement('a');
            Object.assign(link, {{id: 'link', href: '{elsewhere}', target: '_blank', rel: 'noopener noreferrer',
                                 textContent: 'out'}});
            link.style.cssText = '{cover}';
            document.body.appendChild(link);
          }});
        </script>"""
        # The site's own handler opens the link itself, as link components of web frameworks do.
        site_opens = """<script>
          document.addEventListener('click', (e) => {
            const link = e.target.closest('a');
            if (!link) return;
            e.preventDefault();
            window.open(link.href, '_blank', 'noopener,noreferrer');
          });
        </script>"""
        cases = {
            "markup link": markup,
            "script-made link": made,
            "markup link the site opens itself": markup + site_opens,
            "script-made link the site opens itself": made + site_opens,
        }
        app = self.start_app()
        self.wait_report("shown")
        for number, (name, body) in enumerate(cases.items()):
            with self.subTest(name):
                path = f"/once/{number}"
                self.server.route(path, driven_page(body))
                self.go(ORIGIN + path)
                self.mark()
                self.click(app)
                self.check_outcome(name, opened=[elsewhere])

    def test_page_made_links_and_window_open(self):
        self.server.route("/elsewhere", driven_page("<p>elsewhere</p>"))
        self.server.route("/files/report.pdf", PDF_BYTES, content_type="application/pdf")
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
            # A link the page also puts into the document is saved by the click routing alone.
            ("made and attached link to a file", make_link % ("'/files/report.pdf'", "''")
             + "document.body.appendChild(link); link.click();",
             {"saved": {"report.pdf": PDF_BYTES}, "fetched": "/files/report.pdf"}),
            # Sized pop-ups open windows of their own (test_popups).
            ("window.open plain", "window.open('sub/page?q=1#f');", {"opened": [f"{ORIGIN}/action/7/sub/page?q=1#f"]}),
            ("window.open without address", "window.open();", {}),
        ]
        self.act_on_pages(self.start_app(), [(name, script, False, expected) for name, script, expected in cases])

    def test_page_made_files_are_saved_whatever_the_host_lists_say(self):
        # The shipped lists send every link of the wrapped site to another host out; a blob or
        # data address names no host, and is still the page's own.
        make_link = """const link = document.createElement('a'); link.href = %s; link.download = %s;"""
        blob = "URL.createObjectURL(new Blob([new Uint8Array([0, 1, 2, 255])]))"
        cover = "link.textContent = 'save'; link.style.cssText = 'position:fixed;inset:0;display:block';"
        cases = [
            # name, script run once the page has loaded, clicked by the user, expected outcome
            ("created blob link", make_link % (blob, "'blob.bin'") + "link.click();", False,
             {"saved": {"blob.bin": b"\x00\x01\x02\xff"}}),
            ("created data link", make_link % ("'data:text/csv,a,b%0A1,2'", "'table.csv'") + "link.click();", False,
             {"saved": {"table.csv": b"a,b\n1,2"}}),
            ("blob link clicked by the user", make_link % (blob, "'clicked.bin'") + cover
             + "document.body.appendChild(link);", True, {"saved": {"clicked.bin": b"\x00\x01\x02\xff"}}),
            # The page's own markup link, given a blob address: the web view saves it.
            ("markup blob link clicked by the user",
             "document.body.insertAdjacentHTML('beforeend', '<a id=\"out\" download=\"markup.txt\">save</a>');"
             "out.style.cssText = 'position:fixed;inset:0;display:block';"
             "out.href = URL.createObjectURL(new Blob(['from the markup']));", True,
             {"saved": {"markup.txt": b"from the markup"}}),
        ]
        self.act_on_pages(self.start_app(variant="shipped_host_lists"), cases)

    def act_on_pages(self, app, cases):
        """Shows one page per case, which runs the case's script once loaded (and is clicked
        when the case says so), and checks the outcome."""
        self.wait_report("shown")
        for number, (name, script, click, expected) in enumerate(cases):
            with self.subTest(name):
                path = f"/action/{number}/here"
                self.server.route(path, driven_page(
                    f"<script>window.addEventListener('load', () => {{ {script} }});</script>"))
                self.mark()  # before the page acts
                self._marks["shown"] = self.go(ORIGIN + path)
                if click:
                    self.click(app)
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
        app = self.start_app(variant="transparent", env={"ZORVANE_DEBUG": "bridge"})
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
        x, y, _, _ = app.settled_geometry()
        requests = app.stderr.count("start_dragging from")
        app.display.run("xdotool", "mousemove", "--window", window, "400", "8", "mousedown", "1")
        harness.wait_until(lambda: app.stderr.count("start_dragging from") > requests, message="the drag request")
        app.display.run("xdotool", "sleep", "0.2", "mousemove_relative", "40", "30", "sleep", "0.2",
                        "mousemove_relative", "40", "30", "sleep", "0.2", "mouseup", "1")
        harness.wait_until(lambda: app.geometry()[:2] != (x, y), message="the window moved")
        moved_x, moved_y, _, _ = app.geometry()
        self.assertGreater(moved_x, x)
        self.assertGreater(moved_y, y)


if __name__ == "__main__":
    unittest.main()
