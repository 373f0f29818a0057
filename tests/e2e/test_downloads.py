"""Downloads land in the Downloads folder under a free name, with a start and an end toast in
the language of LANG: link clicks routed to download_file, and the web view's own downloads."""
import os
import re
import signal
import subprocess
import threading
import urllib.parse
import unittest

import harness
from harness import page

# Every toast the program shows is also reported; the component script defines kovaToast
# once the document is parsed, so the wrapper goes in at load.
# Each toast is reported with the time it was shown: two reports sent close together may
# reach the server in either order.
TOAST_PROBE = """<script>addEventListener('load', () => {
  const show = window.kovaToast;
  window.kovaToast = (...args) => {
    navigator.sendBeacon('/report/toast', JSON.stringify([performance.timeOrigin + performance.now(), args[0]]));
    show(...args);
  };
});</script>"""
PDF_BYTES = bytes(range(256)) * 64 + b"%%EOF"


class DownloadsTest(harness.AppTest):
    def wait_toasts(self, count):
        """The texts of the first `count` toasts, in the order they were shown."""
        self.wait_report("toast", count=count)
        return [text for _, text in sorted(self.server.reports["toast"])[:count]]

    def test_link_to_a_pdf_is_saved_with_chinese_toasts(self):
        self.server.route("/files/report.pdf", PDF_BYTES, content_type="application/pdf")
        self.server.route("/start", page(TOAST_PROBE + "<a id='link' href='/files/report.pdf'>report</a>"
                                         "<script>addEventListener('load', () => document.getElementById('link').click());</script>"))
        with open(os.path.join(self.downloads, "report.pdf"), "wb") as f:
            f.write(b"the user's own file")
        self.start_app(env={"LANG": "zh_CN.UTF-8"})
        self.assertEqual(self.wait_toasts(2), ["开始下载中~", "下载成功，已保存到下载目录~"])
        self.assertEqual(self.wait_download("report-1.pdf"), PDF_BYTES)
        with open(os.path.join(self.downloads, "report.pdf"), "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")
        # Fetched by the program's own client: no user agent of the web view, no cookies.
        request = self.server.wait_request("/files/report.pdf")
        self.assertNotIn("User-Agent", request["headers"])
        self.assertEqual(request["headers"].get("Accept"), "*/*")

    def test_the_web_view_own_downloads_get_free_names_and_toasts(self):
        body = b"id,name\n1,one\n" * 1000
        self.server.route("/export", body, content_type="text/csv",
                          headers={"Content-Disposition": 'attachment; filename="data.csv"'})

        def cut_short(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            handler.send_header("Content-Disposition", 'attachment; filename="broken.bin"')
            handler.send_header("Content-Length", "100000")
            handler.end_headers()
            handler.wfile.write(b"x" * 50000)
            handler.wfile.flush()
            handler.close_connection = True

        self.server.route_handler("/broken", cut_short)
        self.server.route("/start", page(
            TOAST_PROBE + "<a id='export' href='/export'>export</a><iframe id='frame'></iframe>"
            "<script>addEventListener('load', () => {"
            "  document.getElementById('export').click();"
            "  setTimeout(() => { document.getElementById('frame').src = '/broken'; }, 500);"
            "});</script>"))
        os.symlink(os.path.join(self.home, "outside.csv"), os.path.join(self.downloads, "data.csv"))
        self.start_app()
        self.assertEqual(sorted(self.wait_toasts(4)),
                         sorted(["Start downloading~", "Download successful, saved to download directory~",
                                 "Start downloading~", "Download failed, please check your network connection~"]))
        self.assertEqual(self.wait_download("data-1.csv"), body)
        self.assertFalse(os.path.exists(os.path.join(self.home, "outside.csv")))  # the link was not followed
        harness.wait_until(lambda: sorted(os.listdir(self.downloads)) == ["data-1.csv", "data.csv"], 5,
                           message="nothing left of the broken download")

    def attachment_page(self, path):
        """A page that goes to `path`, an attachment, which becomes a download of the web view."""
        return page(TOAST_PROBE + "<script>addEventListener('load', () => {"
                    f"  setTimeout(() => {{ location.href = '{path}'; }}, 300);"
                    "});</script>")

    def test_an_error_status_of_a_web_view_download_keeps_nothing(self):
        self.server.route("/gone", b"<h1>not here</h1>" * 100, status=404, content_type="application/octet-stream",
                          headers={"Content-Disposition": 'attachment; filename="report.pdf"'})
        self.server.route("/start", self.attachment_page("/gone"))
        self.start_app()
        self.assertEqual(self.wait_toasts(2), ["Start downloading~",
                                               "Download failed, please check your network connection~"])
        harness.wait_until(lambda: os.listdir(self.downloads) == [], 5, message="nothing in Downloads")

    def test_a_web_view_download_cut_short_keeps_nothing(self):
        def cut_short(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            handler.send_header("Content-Disposition", 'attachment; filename="big.bin"')
            handler.send_header("Content-Length", "4000000")
            handler.send_header("Connection", "close")
            handler.end_headers()
            handler.wfile.write(b"x" * 2000000)
            handler.wfile.flush()
            handler.close_connection = True

        self.server.route_handler("/big", cut_short)
        self.server.route("/start", self.attachment_page("/big"))
        self.start_app()
        self.assertEqual(self.wait_toasts(2), ["Start downloading~",
                                               "Download failed, please check your network connection~"])
        harness.wait_until(lambda: os.listdir(self.downloads) == [], 5, message="nothing in Downloads")

    def test_a_killed_download_never_holds_its_name_and_is_cleared_at_the_next_start(self):
        sent = threading.Event()
        release = threading.Event()

        def slow(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            handler.send_header("Content-Disposition", 'attachment; filename="big.bin"')
            handler.send_header("Content-Length", "4000000")
            handler.end_headers()
            handler.wfile.write(b"x" * 1000000)
            handler.wfile.flush()
            sent.set()
            release.wait(30)

        self.addCleanup(release.set)
        self.server.route_handler("/big", slow)
        self.server.route("/start", self.attachment_page("/big"))
        # The user's own files, whatever their names, are never touched.
        own = ["big.part", ".zorvane-download-notes.part", ".zorvane-download-1-2.part.bak"]
        for name in own:
            with open(os.path.join(self.downloads, name), "w") as f:
                f.write("mine")
        app = self.start_app()
        self.wait_toasts(1)
        self.assertTrue(sent.wait(10))
        partial = lambda: [n for n in os.listdir(self.downloads) if n not in own]
        harness.wait_until(lambda: any(os.path.getsize(os.path.join(self.downloads, n)) > 0 for n in partial()), 10,
                           message="the download is being written")
        app.kill()
        left = partial()
        self.assertTrue(left)
        for name in left:
            self.assertRegex(name, r"^\.zorvane-download-\d+-\d+\.part(\.wkdownload)?$")
        release.set()

        self.server.route("/start", page(TOAST_PROBE))
        self.start_app()
        harness.wait_until(lambda: sorted(os.listdir(self.downloads)) == sorted(own), 10,
                           message="the partial files are removed")

    def slow_body(self, path, length, piece, pause, attachment=None):
        """Serves `length` bytes in pieces of `piece` every `pause` seconds; stops when the test ends."""
        done = threading.Event()
        self.addCleanup(done.set)

        def slow(handler):
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            if attachment:
                handler.send_header("Content-Disposition", f'attachment; filename="{attachment}"')
            handler.send_header("Content-Length", str(length))
            handler.end_headers()
            sent = 0
            while sent < length and not done.is_set():
                handler.wfile.write(b"s" * min(piece, length - sent))
                handler.wfile.flush()
                sent += piece
                done.wait(pause)

        self.server.route_handler(path, slow)

    def wait_line(self, app, name):
        """The progress line the download bar drew for `name` (reported in the debug log)."""
        pattern = re.compile(r"download line: " + re.escape(name) + r" (\d+)%")
        return int(harness.wait_until(lambda: (pattern.findall(app.stderr) or [None])[-1], 15,
                                      message="the progress line of " + name))

    def click_cancel(self, app, name):
        """Presses Cancel, at the right end of the line at the bottom of the window, once the
        line has been drawn twice (so it is laid out)."""
        first = self.wait_line(app, name)
        self.assertLess(first, 100)
        harness.wait_until(lambda: self.wait_line(app, name) > first, 10, message="the line moves on")
        # Wholly on the screen, wherever the window manager put it, and in front.
        app.display.run("xdotool", "windowmove", "--sync", app.window(), "0", "0", check=False)
        app.focus()
        x, y, width, height = app.geometry()
        # The pointer comes from elsewhere: a button takes a click only after the pointer entered it.
        app.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        app.display.run("xdotool", "mousemove", "--sync", str(x + width - 40), str(y + height - 16))
        app.display.run("xdotool", "click", "1")
        harness.wait_until(lambda: "download line cancelled: " + name in app.stderr, 5, message="Cancel pressed")

    def test_a_slow_download_shows_its_progress_and_cancel_leaves_nothing(self):
        self.slow_body("/files/slow.zip", 2000000, 20000, 0.1)
        self.server.route("/start", page(TOAST_PROBE + "<a id='link' href='/files/slow.zip'>slow</a>"
                                         "<script>addEventListener('load', () => document.getElementById('link').click());</script>"))
        app = self.start_app(env={"G_MESSAGES_DEBUG": "zorvane-downloads"})
        self.assertEqual(self.wait_toasts(1), ["Start downloading~"])
        self.click_cancel(app, "slow.zip")
        self.assertEqual(self.wait_toasts(2), ["Start downloading~", "Download cancelled"])
        self.assertIn("download line cancelled: slow.zip", app.stderr)
        self.assertEqual(os.listdir(self.downloads), [])

    def test_cancel_stops_a_web_view_download_and_leaves_nothing(self):
        self.slow_body("/export", 2000000, 20000, 0.1, attachment="export.csv")
        self.server.route("/start", self.attachment_page("/export"))
        app = self.start_app(env={"G_MESSAGES_DEBUG": "zorvane-downloads"})
        self.click_cancel(app, "export.csv")
        self.assertEqual(self.wait_toasts(2), ["Start downloading~", "Download cancelled"])
        harness.wait_until(lambda: os.listdir(self.downloads) == [], 5, message="nothing in Downloads")

    def test_a_web_view_download_cut_by_the_network_process_dying_fails(self):
        # As the kernel's out-of-memory killer would end it, mid-download.
        self.slow_body("/export", 2000000, 20000, 0.1, attachment="export.csv")
        self.server.route("/start", self.attachment_page("/export"))
        app = self.start_app(env={"G_MESSAGES_DEBUG": "zorvane-downloads"})
        self.assertLess(self.wait_line(app, "export.csv"), 100)
        for pid in app.children("WebKitNetworkP"):
            os.kill(pid, signal.SIGKILL)
        self.assertEqual(self.wait_toasts(2), ["Start downloading~",
                                               "Download failed, please check your network connection~"])
        harness.wait_until(lambda: os.listdir(self.downloads) == [], 5, message="nothing in Downloads")
        harness.wait_until(lambda: "download line ended: export.csv" in app.stderr, 5, message="the line ended")

    def test_the_web_view_own_slow_download_shows_its_progress(self):
        self.slow_body("/export", 1500000, 30000, 0.1, attachment="export.csv")
        self.server.route("/start", self.attachment_page("/export"))
        app = self.start_app(env={"G_MESSAGES_DEBUG": "zorvane-downloads"})
        self.assertLess(self.wait_line(app, "export.csv"), 100)
        self.assertEqual(self.wait_toasts(2), ["Start downloading~",
                                               "Download successful, saved to download directory~"])
        self.assertEqual(self.wait_download("export.csv"), b"s" * 1500000)

    def test_clicking_the_toast_of_a_saved_download_shows_it_in_the_file_manager(self):
        # A private session bus, watched for the file manager's ShowItems call.
        address = self.session_bus().address
        watched = os.path.join(self.home, "bus-calls.txt")
        with open(watched, "w") as out:
            monitor = subprocess.Popen(["dbus-monitor", "--address", address,
                                        "interface='org.freedesktop.FileManager1'"], stdout=out)
        self.addCleanup(monitor.wait)
        self.addCleanup(monitor.kill)
        self.server.route("/files/report.pdf", PDF_BYTES, content_type="application/pdf")
        # The link is clicked once the pointer waits where the toast will be: the toast lives 3 s.
        go = threading.Event()
        self.addCleanup(go.set)

        def answer_go(handler):
            go.wait(30)
            handler._send(200, {"Content-Type": "text/plain"}, b"go")
        self.server.route_handler("/go", answer_go)
        self.server.route("/start", page(TOAST_PROBE + "<a id='link' href='/files/report.pdf'>report</a><script>"
                                         "addEventListener('load', () => fetch('/go').then("
                                         "() => document.getElementById('link').click()));</script>"))
        app = self.start_app(env={"DBUS_SESSION_BUS_ADDRESS": address})
        self.server.wait_request("/go")
        # The toast sits at the bottom right of the page.
        app.display.run("xdotool", "windowmove", "--sync", app.window(), "0", "0", check=False)
        x, y, width, height = app.geometry()
        app.display.run("xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2))
        app.display.run("xdotool", "mousemove", "--sync", str(x + width - 60), str(y + height - 40))
        go.set()
        self.assertEqual(self.wait_toasts(2)[1], "Download successful, saved to download directory~")
        self.wait_download("report.pdf")
        app.display.run("xdotool", "mousemove_relative", "--sync", "1", "0", "click", "1")
        uri = "file://" + urllib.parse.quote(os.path.join(self.downloads, "report.pdf"))

        def seen():
            with open(watched) as f:
                text = f.read()
            return "member=ShowItems" in text and uri in text
        harness.wait_until(seen, 10, message="ShowItems for the saved file")


if __name__ == "__main__":
    unittest.main()
