"""Printing: Ctrl+P and the page's window.print() open the system print dialog over the
window; the dialog prints and offers the printer chosen last again; a page that takes
Ctrl+P itself keeps it. Real key presses; the dialog is found by its title."""
import os
import threading
import time

import harness
from harness import page, wait_until

PRINT_PAGE = page("""<h1>Printable page</h1><p>Some text to print.</p><script>
  document.addEventListener('keydown', e => {
    if (e.key === 'q') { report('print called', true); window.print(); report('print returned', true); }
    else report('keydown', {key: e.key, ctrl: e.ctrlKey});
  });
  window.addEventListener('load', () => report('ready', true));
</script>""")

# A web app with a print of its own: it takes Ctrl+P.
OWN_PRINT_PAGE = page("""<p>own print</p><script>
  document.addEventListener('keydown', e => {
    if (e.ctrlKey && e.key === 'p') { e.preventDefault(); report('own print', true); }
    else report('keydown', {key: e.key, ctrl: e.ctrlKey});
  });
  window.addEventListener('load', () => report('ready', true));
</script>""")


def _closed_within(dialogs, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not dialogs():
            return True
        time.sleep(0.1)
    return False


class PrintTestBase(harness.AppTest):
    def start(self, start_page=PRINT_PAGE):
        return self.start_ready(start_page)

    def dialogs(self):
        return self.display.run("xdotool", "search", "--onlyvisible", "--name", "^Print$", check=False).stdout.split()

    def wait_dialog(self):
        # Generous for a loaded machine; bench/print measures how long it takes.
        return wait_until(self.dialogs, 30, message="the print dialog")[0]

    def ctrl_p_opens_the_dialog_over_the_window_and_esc_closes_it(self):
        app = self.start()
        app.key("ctrl+p")
        dialog = self.wait_dialog()
        transient = self.display.run("xprop", "-id", dialog, "WM_TRANSIENT_FOR").stdout
        self.assertIn(hex(int(app.window())), transient)
        self.display.wait_active(dialog)
        app.key("Escape")
        wait_until(lambda: not self.dialogs(), message="the dialog closed")
        # The window manager gives the page the keyboard again.
        self.display.wait_active(app.window())
        app.key("k")
        wait_until(lambda: any(k["key"] == "k" for k in self.reports("keydown")), message="a key in the page")


class PrintTest(PrintTestBase):
    def test_ctrl_p_opens_the_dialog_over_the_window_and_esc_closes_it(self):
        self.ctrl_p_opens_the_dialog_over_the_window_and_esc_closes_it()

    def test_window_print_opens_the_dialog(self):
        app = self.start()
        app.key("q")
        self.wait_report("print called")
        self.display.wait_active(self.wait_dialog())
        app.key("Escape")
        wait_until(lambda: not self.dialogs(), message="the dialog closed")
        self.wait_report("print returned")
        self.assertTrue(app.alive())

    def test_the_dialog_prints_and_offers_the_same_printer_again(self):
        # Without a printer the dialog offers printing to a PDF file, output.pdf in the
        # current folder (the test's HOME). Nothing is selected at first: Down picks it.
        app = self.start()
        output = os.path.join(self.home, "output.pdf")

        def printed_since(moment):
            try:
                if os.stat(output).st_mtime < moment:
                    return False
                with open(output, "rb") as f:
                    data = f.read()
            except FileNotFoundError:
                return False
            return data.startswith(b"%PDF") and data.rstrip().endswith(b"%%EOF")

        def print_with(keys):
            started = time.time()
            app.key("ctrl+p")
            self.wait_dialog()

            def accepted():
                app.key(*keys)
                return _closed_within(self.dialogs, 3)
            wait_until(accepted, 30, interval=0.5, message="the dialog accepting the print")
            wait_until(lambda: printed_since(started - 1), 30, message="the printed PDF")

        print_with(["Down", "alt+p"])
        os.remove(output)  # else the dialog asks before replacing it
        # The second time the file printer is already chosen: Alt+P alone prints.
        print_with(["alt+p"])

    def test_ctrl_p_does_not_wait_for_the_page_s_open_requests(self):
        # A long poll keeps a request of the page open; WebKit holds back window.print()
        # until it ends, the shortcut opens the dialog at once.
        release = threading.Event()
        self.addCleanup(release.set)

        def long_poll(handler):
            release.wait(60)
            handler.send_response(204)
            handler.send_header("Content-Length", "0")
            handler.end_headers()
        self.server.route_handler("/poll", long_poll)
        self.server.route("/start", page("""<p>app with a long poll</p><script>
          window.addEventListener('load', () => { fetch('/poll'); report('ready', true); });
        </script>"""))
        app = self.start_app()
        self.wait_report("ready")
        self.server.wait_request("/poll")
        app.focus()
        app.key("ctrl+p")
        self.display.wait_active(self.wait_dialog())
        app.key("Escape")
        wait_until(lambda: not self.dialogs(), message="the dialog closed")

    def test_a_page_with_its_own_print_keeps_ctrl_p(self):
        app = self.start(OWN_PRINT_PAGE)
        app.key("ctrl+p")
        self.wait_report("own print")
        app.key("k")
        wait_until(lambda: any(k["key"] == "k" for k in self.reports("keydown")), message="a key in the page")
        self.assertFalse(self.dialogs())


class PrintWithMenuTest(PrintTestBase):
    variant = "menu"

    def test_ctrl_p_opens_the_dialog_over_the_window_and_esc_closes_it(self):
        self.ctrl_p_opens_the_dialog_over_the_window_and_esc_closes_it()
