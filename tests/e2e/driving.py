"""Driving the real program through pages that poll the test for their next address: one
running program walks through many pages, and a test checks what one action did (addresses
handed to the default handler, files saved, pages shown) and that nothing else happened."""
import os
import queue
import time

import harness
from harness import page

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


class DrivenAppTest(harness.AppTest):
    """A fresh program per test whose pages go where the test sends them, with the fake default
    handler recording what is opened outside."""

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
            try:
                with open(os.path.join(self.downloads, name), "rb") as f:
                    found[name] = f.read()
            except FileNotFoundError:
                continue  # a partial file renamed or removed since the listing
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
