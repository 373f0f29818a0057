"""The script bridge: the remote access rule per calling frame, the page-side object, opening
addresses outside, window drag and full screen."""
import os
import time
import unittest

import harness
from harness import ORIGIN, OTHER_ORIGIN, page

# Admitted calls reach the native side: isFullscreen answers, and invoke reaches the command
# dispatcher, which does not know this name. Refused calls reject before anything runs.
PROBE = """<script>
async function probe(bridge) {
  const out = {};
  try { out.fullscreen = await bridge.isFullscreen(); } catch (e) { out.fullscreen = 'rejected: ' + e; }
  try { await bridge.invoke('zz_unknown', {}); out.invoke = 'resolved'; } catch (e) { out.invoke = String(e); }
  return out;
}
</script>"""
ADMITTED = {"fullscreen": False, "invoke": "command zz_unknown not found"}

# A frame page that probes its own bridge, reports, then tells its parent.
FRAME = PROBE + """<script>
(async () => {
  await report(NAME, await probe(window.__zorvane));
  parent.postMessage(NAME, '*');
})();
</script>"""


def frame_page(name):
    return page(FRAME.replace("NAME", repr(name)))


class BridgeTest(harness.AppTest):
    def assert_refused(self, seen):
        self.assertTrue(seen["fullscreen"].startswith("rejected: refused"), seen)
        self.assertTrue(seen["invoke"].startswith("refused"), seen)

    def test_access_rule_is_checked_for_the_calling_frame(self):
        # 1. A page of the domain with a domain iframe and a foreign iframe.
        self.server.route("/start", page(PROBE + f"""
          <iframe src="{ORIGIN}/domain-frame"></iframe>
          <iframe src="{OTHER_ORIGIN}/foreign-frame"></iframe>
          <script>
          const done = new Set();
          addEventListener('message', (event) => {{
            done.add(event.data);
            if (done.size === 2) location.href = '{OTHER_ORIGIN}/foreign-top';
          }});
          (async () => {{
            const bridge = window.__zorvane;
            try {{ window.__zorvane = null; }} catch (e) {{}}
            const shape = {{
              at_start: window.seenAtStart,
              kept: window.__zorvane === bridge,
              deleted: delete window.__zorvane,
              frozen: Object.isFrozen(bridge),
              facilities: Object.keys(bridge).sort(),
            }};
            history.pushState(null, '', '/pushed-path');
            await report('shape', shape);
            await report('top', await probe(bridge));
          }})();
          </script>""", head="<script>window.seenAtStart = typeof window.__zorvane;</script>"))
        self.server.route("/domain-frame", frame_page("domain-frame"))
        self.server.route("/foreign-frame", frame_page("foreign-frame"))
        # 2. A top page of another host keeps its iframe's bridge, then navigates the iframe to
        # the domain: the kept functions must not borrow the new document's admission.
        self.server.route("/foreign-top", page(PROBE + f"""
          <iframe id="f" src="/kept-frame"></iframe>
          <script>
          const frame = document.getElementById('f');
          const loaded = () => new Promise((resolve) => frame.addEventListener('load', resolve, {{once: true}}));
          const firstLoad = loaded();
          (async () => {{
            await report('foreign-top', await probe(window.__zorvane));
            await firstLoad;
            const kept = frame.contentWindow.__zorvane;
            frame.src = '{ORIGIN}/fresh-frame';
            await new Promise((resolve) => addEventListener('message', resolve, {{once: true}}));
            await report('kept', await probe(kept));
          }})();
          </script>"""))
        self.server.route("/kept-frame", page("<p>kept</p>"))
        self.server.route("/fresh-frame", frame_page("fresh-frame"))

        self.start_app()
        self.assertEqual(self.wait_report("shape"), {
            "at_start": "object", "kept": True, "deleted": False, "frozen": True,
            "facilities": ["invoke", "isFullscreen", "open", "setFullscreen", "startDragging"]})
        self.assertEqual(self.wait_report("top"), ADMITTED, "a domain page, after pushState too")
        self.assertEqual(self.wait_report("domain-frame"), ADMITTED)
        self.assert_refused(self.wait_report("foreign-frame"))
        self.assert_refused(self.wait_report("foreign-top"))
        self.assertEqual(self.wait_report("fresh-frame"), ADMITTED, "a domain frame inside a foreign page")
        self.assert_refused(self.wait_report("kept"))

    def test_open_hands_only_web_mail_and_phone_addresses_to_the_default_handler(self):
        record = harness.install_fake_url_handler(self.home)
        # Shell syntax in an address must arrive as text in one argument.
        web = "https://example.invalid/a?q='x;y'&r=$(touch%20pwned)"
        allowed = [web, "mailto:someone@example.invalid", "tel:+15550100"]
        refused = ["file:///etc/passwd", "javascript:alert(1)", "data:text/html,hi", "zorvane://localhost/index.html",
                   "ftp://example.invalid/", "not an address"]
        self.server.route("/start", page(f"""<iframe src="{OTHER_ORIGIN}/foreign-open"></iframe><script>
          (async () => {{
            const results = {{}};
            for (const url of {allowed + refused!r}) {{
              try {{ await window.__zorvane.open(url); results[url] = 'opened'; }}
              catch (e) {{ results[url] = String(e); }}
            }}
            report('open', results);
          }})();
          </script>"""))
        self.server.route("/foreign-open", page("""<script>
          window.__zorvane.open('https://from-foreign-frame.invalid/').then(
            () => report('foreign-open', 'opened'), (e) => report('foreign-open', String(e)));
          </script>"""))

        self.start_app()
        results = self.wait_report("open")
        for url in allowed:
            self.assertEqual(results[url], "opened", url)
        for url in refused:
            self.assertTrue(results[url].startswith("cannot open the address"), (url, results[url]))
        self.assertTrue(self.wait_report("foreign-open").startswith("refused"))
        harness.wait_until(lambda: len(harness.read_lines(record)) >= len(allowed), message="the handler's record")
        time.sleep(0.5)
        self.assertEqual(sorted(harness.read_lines(record)), sorted(allowed))
        self.assertFalse(os.path.exists(os.path.join(self.home, "pwned")))

    def test_full_screen_and_window_drag(self):
        self.server.route("/start", page("""
          <div id="grip" style="position:fixed;inset:0;background:#888"></div>
          <script>
          const bridge = window.__zorvane;
          grip.addEventListener('mousedown', () => {
            bridge.startDragging().then(() => report('drag', 'started'), (e) => report('drag', String(e)));
          });
          async function until(value) {
            for (let i = 0; i < 100; i++) {
              // The real state, and the view resized to match it.
              if (await bridge.isFullscreen() === value && (innerWidth === screen.width) === value) return innerWidth;
              await new Promise((resolve) => setTimeout(resolve, 50));
            }
            return 'never';
          }
          (async () => {
            const seen = {};
            try { await bridge.startDragging(); seen.unheld = 'started'; } catch (e) { seen.unheld = String(e); }
            seen.before = await bridge.isFullscreen();
            await bridge.setFullscreen(true);
            seen.full_width = await until(true);
            await bridge.setFullscreen(false);
            seen.windowed_width = await until(false);
            report('fullscreen', seen);
          })();
          </script>"""))
        app = self.start_app()
        self.assertEqual(self.wait_report("fullscreen"), {
            "unheld": "no pointer button is held", "before": False, "full_width": 1600, "windowed_width": 900})

        harness.wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in app.net_wm_state(), message="windowed again")
        x, y, width, height = app.settled_geometry()
        app.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        app.display.run("xdotool", "mousedown", "1")
        self.assertEqual(self.wait_report("drag"), "started")
        for step in range(1, 11):
            app.display.run("xdotool", "mousemove", "--sync", str(x + width // 2 + 15 * step),
                            str(y + height // 2 + 8 * step))
            time.sleep(0.03)
        app.display.run("xdotool", "mouseup", "1")
        harness.wait_until(lambda: app.geometry()[:2] == (x + 150, y + 80), message="the window to follow the pointer")

    def test_a_refused_call_is_logged_only_when_bridge_debug_lines_are_asked_for(self):
        self.server.route("/start", page(f'<iframe src="{OTHER_ORIGIN}/foreign"></iframe>'))
        self.server.route("/foreign", page("""<script>
          window.__zorvane.invoke('zz_logged', {}).then(() => report('call', 'resolved'),
                                                       (e) => report('call', String(e)));
        </script>"""))
        for count, debug in enumerate(("bridge", None), start=1):
            app = self.start_app(env={"ZORVANE_DEBUG": debug})
            self.assertTrue(self.wait_report("call", count=count).startswith("refused"))
            app.stop()
            lines = [line for line in app.stderr.splitlines() if "zz_logged" in line]
            if debug:
                self.assertEqual(len(lines), 1, app.stderr)
                self.assertIn("zorvane-bridge-DEBUG", lines[0])
                self.assertIn(f"refused invoke zz_logged from {OTHER_ORIGIN}/foreign", lines[0])
            else:
                self.assertEqual(lines, [])


if __name__ == "__main__":
    unittest.main()
