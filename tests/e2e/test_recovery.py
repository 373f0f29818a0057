"""Nothing strands the user: a site that is down, a refused certificate and a lost page
process each get a page that says what happened and a way on; the window's title follows the
page. Error pages are read the way a user would copy them: select all, copy, clipboard."""
import http.server
import os
import signal
import ssl
import subprocess
import threading
import time
import unittest

import harness
from harness import ORIGIN, page

TLS_PORT = harness.PORT + 1
TOAST_PROBE = """<script>addEventListener('load', () => {
  const show = window.kovaToast;
  window.kovaToast = (message) => { navigator.sendBeacon('/report/toast', JSON.stringify(message)); show(message); };
});</script>"""


def loaded_page(title, body=""):
    return page(TOAST_PROBE + body + "<script>report('loaded', document.title)</script>", head=f"<title>{title}</title>")


class TlsServer:
    """An https server on 127.0.0.1 with a self-signed certificate made for this run; it records
    every request that gets through the handshake."""

    def __init__(self, folder):
        key = os.path.join(folder, "key.pem")
        cert = os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True, timeout=60)
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                outer.requests.append(self.path)
                body = b"<!doctype html><title>secret</title>the page"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", TLS_PORT), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.httpd.handle_error = lambda request, address: None  # the client refusing us is the point
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class RecoveryTest(harness.AppTest):
    def title(self, app):
        return self.display.run("xdotool", "getwindowname", app.window(), check=False).stdout.strip()

    def wait_title(self, app, title, timeout=15.0):
        harness.wait_until(lambda: self.title(app) == title, timeout, message=f"window title {title!r}")

    def page_text(self, app, showing="", timeout=15.0):
        """The page's visible text, copied with Ctrl+A, Ctrl+C as a user would; copied again
        until it holds `showing`, as a page being loaded may not have taken the keys."""
        def clipboard():
            return self.display.run("xclip", "-selection", "clipboard", "-o", check=False).stdout

        def copy():
            app.focus()
            # xclip stays to serve what it holds, so it gets no pipes to keep open. It claims the
            # clipboard once it runs, which is waited for, or it could take back the copy below.
            subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], env=self.display.env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            harness.wait_until(lambda: clipboard() == "", 5, message="the clipboard cleared")
            app.key("ctrl+a")
            app.key("ctrl+c")
            try:
                text = harness.wait_until(clipboard, 2, message="copied page text")
            except AssertionError:
                return None
            return text if showing in text else None

        return harness.wait_until(copy, timeout, message=f"page text showing {showing!r}")

    def click_middle(self, app):
        x, y, width, height = app.geometry()
        self.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        self.display.run("xdotool", "click", "1")

    def kill_page_process(self, app):
        pids = harness.wait_until(lambda: app.children("WebKitWebProces"), 10, message="a page process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        harness.wait_until(lambda: not set(pids) & set(app.children("WebKitWebProces")), 10, message="the process gone")

    def test_site_down_at_start_appears_by_itself(self):
        self.server.close()
        app = self.start_app()
        self.wait_title(app, "The site isn't answering")
        text = self.page_text(app)
        for words in ("The server at 127.0.0.1 refused the connection", f"{ORIGIN}/start", "Try again",
                      "This page tries again by itself."):
            self.assertIn(words, text)
        self.assertNotIn("Back", text)  # nothing was shown before

        self.server = harness.TestServer()
        self.server.route("/start", loaded_page("Back up", """<script>
          __zorvane.isFullscreen().then((value) => report('bridge', value), (text) => report('bridge', text));
        </script>"""))
        started = time.monotonic()
        self.assertEqual(self.wait_report("loaded", timeout=10), "Back up")
        self.assertLess(time.monotonic() - started, 10)
        self.wait_title(app, "Back up")
        # The error page closed the bridge only while it was shown.
        self.assertIs(self.wait_report("bridge"), False)

    def test_the_network_coming_back_retries_at_once(self):
        # The case changes the routes of its network namespace, so it needs one with nothing
        # but the loopback interface.
        with open("/proc/self/net/dev") as f:
            interfaces = {line.split(":")[0].strip() for line in f.readlines()[2:]}
        if interfaces != {"lo"}:
            self.fail(f"this case changes network routes: it needs a private network namespace, not {interfaces}")
        subprocess.run(["ip", "route", "del", "default"], capture_output=True)
        attempts = []
        self.server.route_handler("/start", lambda handler: (attempts.append(time.monotonic()),
                                                             setattr(handler, "close_connection", True)))
        app = self.start_app()
        self.wait_title(app, "The connection was interrupted")
        # Right after the second automatic retry the next one is 8 s away.
        harness.wait_until(lambda: len(attempts) >= 3, 15, message="two automatic retries")
        self.server.route("/start", loaded_page("Online"))
        # The system's network monitor sees a default route appear: the network is back.
        back = time.monotonic()
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True, capture_output=True)
        self.assertEqual(self.wait_report("loaded"), "Online")
        self.assertLess(time.monotonic() - back, 5.0)  # well before the automatic retry 8 s away

    def test_reload_keys_on_the_error_page_reach_the_server_in_chinese(self):
        down = [True]
        attempts = []

        def start(handler):
            attempts.append(time.monotonic())
            if down[0]:
                handler.close_connection = True  # no answer at all: the connection is reset
                return
            body = loaded_page("Up again").encode()
            handler._send(200, {"Content-Type": "text/html; charset=utf-8"}, body)

        self.server.route_handler("/start", start)
        app = self.start_app(env={"LANG": "zh_CN.UTF-8"})
        self.wait_title(app, "连接已中断")
        self.assertIn("与 127.0.0.1 的连接被关闭了", self.page_text(app))
        # Right after an automatic retry the next one is 4 s away; Ctrl+R must not wait for it,
        # and loads the address once, as F5 does, whether it fails again or comes back.
        harness.wait_until(lambda: len(attempts) >= 2, 10, message="the first automatic retry")
        app.focus()
        for key in ("ctrl+r", "F5"):
            before = len(attempts)
            app.key(key)
            harness.wait_until(lambda: len(attempts) > before, 5, message=f"the load by {key}")
            time.sleep(1)  # and no second one
            self.assertEqual(len(attempts), before + 1, key)
        down[0] = False
        pressed = time.monotonic()
        app.key("ctrl+r")
        self.assertEqual(self.wait_report("loaded"), "Up again")
        self.assertLess(attempts[-1] - pressed, 2.0)
        time.sleep(1)
        self.assertEqual(len(attempts), 5)

    def test_a_refused_certificate_says_why_and_goes_back(self):
        tls = TlsServer(self.home)
        self.addCleanup(tls.close)
        secure = f"https://127.0.0.1:{TLS_PORT}/account"
        self.server.route("/start", loaded_page("Start", f"<a href='{secure}' style='display:block;height:100vh'>account</a>"))
        app = self.start_app()
        self.assertEqual(self.wait_report("loaded"), "Start")
        self.click_middle(app)
        self.wait_title(app, "This connection is not secure")
        text = self.page_text(app)
        for words in ("The connection to 127.0.0.1 is not secure", "not issued by an authority this computer trusts",
                      secure, "Back", "Try again"):
            self.assertIn(words, text)
        self.assertNotIn("tries again by itself", text)
        # Back has the focus: Return takes the user back, never through to the site.
        app.key("Return")
        self.wait_title(app, "Start")  # the page may come back from the page cache, unreported
        self.assertEqual(tls.requests, [])

    def test_a_lost_page_process_is_reloaded_and_twice_shows_the_error_page(self):
        self.server.route("/start", loaded_page("Counter", "<button style='width:100%;height:100vh' "
                                                "onclick=\"report('clicked', 1)\">count</button>"))
        app = self.start_app()
        self.wait_report("loaded")
        self.kill_page_process(app)
        self.wait_report("loaded", count=2)
        self.assertEqual(self.wait_report("toast"), "The page stopped unexpectedly and was reloaded.")
        self.click_middle(app)  # the reloaded page takes input
        self.wait_report("clicked")

        self.kill_page_process(app)
        self.wait_title(app, "The page stopped working")
        text = self.page_text(app)
        self.assertIn(f"{ORIGIN}/start", text)
        self.assertNotIn("Back", text)  # the lost page was the first and only one
        self.assertEqual(len(self.server.reports["loaded"]), 2)
        # Even the error page's process lost: the error page comes back by itself.
        self.kill_page_process(app)
        harness.wait_until(lambda: app.children("WebKitWebProces"), 10, message="a new page process")
        self.page_text(app, showing="The page stopped working", timeout=20)
        app.key("Return")  # Try again has the focus
        self.assertEqual(self.wait_report("loaded", count=3), "Counter")

    def test_the_title_follows_the_page(self):
        self.server.route("/start", page("""<script>report('loaded', 1);
          addEventListener('keydown', () => { document.title = 'Second title'; });</script>"""))
        app = self.start_app()
        self.wait_report("loaded")
        self.wait_title(app, "Zorvane")  # the product name while the page has none
        app.focus()
        app.key("a")
        self.wait_title(app, "Second title")

    def test_a_link_that_becomes_a_download_keeps_the_page(self):
        self.server.route("/export", b"a,b\n", content_type="text/csv",
                          headers={"Content-Disposition": 'attachment; filename="data.csv"'})
        self.server.route("/start", loaded_page("Exports", "<a href='/export' style='display:block;height:100vh'>export</a>"))
        app = self.start_app()
        self.wait_report("loaded")
        self.click_middle(app)
        harness.wait_until(lambda: os.path.exists(os.path.join(self.downloads, "data.csv")), 10, message="the download")
        time.sleep(1)
        self.assertEqual(self.title(app), "Exports")
        self.assertIn("export", self.page_text(app))


if __name__ == "__main__":
    unittest.main()
