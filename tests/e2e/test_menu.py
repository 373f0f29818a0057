"""The application menu: its shortcuts and items on a build with the menu on, and their
absence on a build with it off. Real key presses through xdotool."""
import os
import threading
import time
import unittest

import harness
from harness import page, wait_until

# Reports every change of the URL dialog (inline display, focused element, field text), numbered
# (each report is a request of its own and may overtake another), and every key the page receives.
DIALOG_PAGE = page("""<p>menu test</p><script>
  let last = '';
  let changes = 0;
  setInterval(() => {
    const modal = document.getElementById('kovaUrlModal');
    if (!modal) return;
    const state = {display: modal.style.display, focus: document.activeElement ? document.activeElement.id : '',
                   value: document.getElementById('kovaUrlInput').value};
    if (JSON.stringify(state) !== last) { last = JSON.stringify(state); report('dialog', {...state, seq: ++changes}); }
  }, 30);
  document.addEventListener('keydown', e => report('keydown', {key: e.key, ctrl: e.ctrlKey}));
  window.addEventListener('load', () => report('ready', innerHeight));
</script>""")

WINDOW_STATE_FILE = (".config", "com.kova.675437", ".window-state")


class MenuTestBase(harness.AppTest):
    def start(self, start_page=DIALOG_PAGE):
        self.server.route("/start", start_page)
        self.server.route("/second", page("<script>report('second', location.href)</script>"))
        app = self.start_app()
        inner_height = self.wait_report("ready")
        app.focus()
        return app, inner_height

    def dialog(self):
        """The dialog's latest state by the page's count."""
        return max(self.reports("dialog"), key=lambda state: state["seq"], default=None)

    def wait_dialog(self, **expected):
        def matches():
            state = self.dialog()
            return state is not None and all(state.get(k) == v for k, v in expected.items())
        wait_until(matches, message=f"dialog state {expected}", details=lambda: f"have {self.dialog()}")

    def wait_key(self, key):
        wait_until(lambda: any(k["key"] == key for k in self.reports("keydown")), message=f"key {key} in the page")
        return next(k for k in self.reports("keydown") if k["key"] == key)

    def start_requests(self):
        return sum(1 for r in self.server.requests if r["path"] == "/start")


class MenuOnTest(MenuTestBase):
    variant = "menu"

    def test_menu_bar_sits_above_the_page(self):
        app, inner_height = self.start()
        _, _, _, height = app.geometry()
        self.assertGreater(height - inner_height, 10)

    def test_go_to_url_dialog_by_keyboard(self):
        app, _ = self.start()
        self.wait_dialog(display="")
        app.key("ctrl+shift+l")
        self.wait_dialog(display="block", focus="kovaUrlInput")
        app.type("/second")
        self.wait_dialog(value="/second")
        app.key("Escape")
        self.wait_dialog(display="none")
        app.key("ctrl+shift+l")
        self.wait_dialog(display="block", focus="kovaUrlInput", value="/second")
        # Pressed again while open: stays open.
        app.key("ctrl+shift+l")
        app.key("Return")
        self.assertEqual(self.wait_report("second"), harness.ORIGIN + "/second")
        self.assertTrue(app.alive())

    def test_go_to_url_while_the_page_is_still_loading_does_nothing(self):
        # The document arrives in two parts; the shortcut comes in between, before the dialog exists.
        # Padding: the engine parses a partial document only once enough of it has arrived.
        first = page("<script>report('parsing', typeof showUrlModal)</script>" + "<!--" + " " * 8192 + "-->")
        first = first.removesuffix("</body></html>").encode()
        rest = b"""<script>
          window.addEventListener('load', () => setTimeout(() =>
            report('loaded', document.getElementById('kovaUrlModal').style.display), 200));
        </script></body></html>"""
        second_part = threading.Event()

        def answer(handler):
            body = first + rest
            handler.send_response(200)
            handler.send_header("Content-Type", "text/html; charset=utf-8")
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            handler.wfile.write(first)
            handler.wfile.flush()
            second_part.wait(15)
            handler.wfile.write(rest)

        self.server.route_handler("/start", answer)
        app = self.start_app()
        self.assertEqual(self.wait_report("parsing"), "undefined")
        app.focus()
        app.key("ctrl+shift+l")
        time.sleep(0.5)  # let the shortcut's script run against the half-parsed page
        second_part.set()
        self.assertEqual(self.wait_report("loaded"), "")
        self.assertTrue(app.alive())

    def test_window_items_minimise_and_toggle_full_screen(self):
        app, _ = self.start()
        for key in ("ctrl+w", "ctrl+m", "ctrl+h"):
            with self.subTest(key=key):
                app.key(key)
                wait_until(lambda: "_NET_WM_STATE_HIDDEN" in app.net_wm_state(), message=f"{key} minimises")
                self.assertTrue(app.alive())
                app.focus()
                wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in app.net_wm_state(), message="restored")
        app.key("F11")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in app.net_wm_state(), message="full screen")
        app.key("F11")
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in app.net_wm_state(), message="full screen left")
        # The page was never reloaded or replaced.
        self.assertEqual(self.start_requests(), 1)
        self.assertEqual(len(self.reports("ready")), 1)

    def test_quit_ends_with_status_zero_and_writes_the_window_state(self):
        app, _ = self.start()
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)
        state_file = os.path.join(self.home, *WINDOW_STATE_FILE)
        self.assertEqual(os.path.getsize(state_file), 48)

    def test_editing_shortcuts_reach_the_page_first(self):
        # The page takes Ctrl+A itself; the other editing keys are left to the engine and menu.
        app, _ = self.start(page("""<textarea id=ta>abc</textarea><script>
          const ta = document.getElementById('ta');
          ta.addEventListener('keydown', e => {
            if (e.ctrlKey && e.key === 'a') {
              e.preventDefault();
              setTimeout(() => report('own-select-all', [ta.selectionStart, ta.selectionEnd]), 100);
            }
          });
          ta.addEventListener('input', () => report('value', ta.value));
          window.addEventListener('load', () => { ta.focus(); ta.setSelectionRange(3, 3); report('ready', 0); });
        </script>"""))
        app.key("ctrl+a")
        self.assertEqual(self.wait_report("own-select-all"), [3, 3])
        app.key("shift+Home", "ctrl+x")
        self.assertEqual(self.wait_report("value"), "")
        app.key("ctrl+v")
        self.assertEqual(self.wait_report("value", count=2), "abc")
        app.key("ctrl+z")
        self.assertEqual(self.wait_report("value", count=3), "")
        app.key("ctrl+shift+z")
        self.assertEqual(self.wait_report("value", count=4), "abc")

    def test_select_all_from_the_menu(self):
        # F10 opens "File"; the sixth item is "Select All".
        app, _ = self.start(page("""<textarea id=ta>abc</textarea><script>
          const ta = document.getElementById('ta');
          document.addEventListener('selectionchange', () => report('selection', [ta.selectionStart, ta.selectionEnd]));
          window.addEventListener('load', () => { ta.focus(); ta.setSelectionRange(3, 3); report('ready', 0); });
        </script>"""))
        self.assertEqual(self.wait_report("selection"), [3, 3])
        app.key("F10", *["Down"] * 6, "Return")
        self.assertEqual(self.wait_report("selection", count=2), [0, 3])


class MenuOffTest(MenuTestBase):
    variant = "menu_off"

    def test_no_menu_bar_and_no_shortcuts(self):
        app, inner_height = self.start()
        _, _, _, height = app.geometry()
        self.assertEqual(inner_height, height)
        app.key("ctrl+shift+l")
        # The key reaches the page as a plain key press, and the dialog stays hidden.
        self.assertEqual(self.wait_key("L"), {"key": "L", "ctrl": True})
        self.wait_dialog(display="")
        self.assertEqual(self.dialog()["display"], "")
        app.key("ctrl+w")
        self.assertEqual(self.wait_key("w"), {"key": "w", "ctrl": True})
        self.assertNotIn("_NET_WM_STATE_HIDDEN", app.net_wm_state())


if __name__ == "__main__":
    unittest.main()
