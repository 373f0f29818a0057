"""End-to-end harness: the real program under Xvfb with openbox, a fresh HOME per test, and
the test's own HTTP server on 127.0.0.1 that serves the pages and collects what they report.

    class MyTest(harness.AppTest):
        variant = "default"            # program zorvane-<variant>, from variants.json
        def test_x(self):
            self.server.route("/start", "<script>report('ua', navigator.userAgent)</script>")
            app = self.start_app()
            self.assertEqual(self.wait_report("ua"), "...")

Pages report with `report(name, value)` (from harness_page.js, prepended by `page()`), or any
`fetch('/report/<name>', {method: 'POST', body: JSON.stringify(value)})`.
"""
import http.server
import json
import os
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

PORT = 47391
ORIGIN = f"http://127.0.0.1:{PORT}"
OTHER_ORIGIN = f"http://localhost:{PORT}"  # the same server under a second name: another site
HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
BUILD_DIR = os.environ.get("ZORVANE_BUILD_DIR", os.path.join(REPO, "build"))
# What a user's HOME keeps from one start to the next and every case's fresh HOME would make
# again: the graphics driver's compiled shaders and GStreamer's plugin registry. Shared by
# the cases, as a user's second start finds them (10 % of a case's processor time).
USER_CACHES = os.path.join(BUILD_DIR, "e2e-user-caches")

sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import processes  # noqa: E402

REPORT_SCRIPT = """<script>
function report(name, value) {
  return fetch('/report/' + encodeURIComponent(name), {method: 'POST', body: JSON.stringify(value === undefined ? null : value)});
}
</script>
"""


def page(body, head=""):
    """An HTML page with the report() helper defined before anything else runs."""
    return f"<!doctype html><html><head><meta charset='utf-8'>{REPORT_SCRIPT}{head}</head><body>{body}</body></html>"


def wait_until(condition, timeout=10.0, interval=0.05, message="condition", details=None):
    """The condition's first true value; on a time-out fails with `message`, and with what
    `details()` says then (what was seen at the end, not at the start)."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            seen = f" ({details()})" if details else ""
            raise AssertionError(f"timed out after {timeout}s waiting for {message}{seen}")
        time.sleep(interval)


def wait_steady(read, timeout=5.0, message="the window to stay put"):
    """What `read()` gives once two reads 0.1 s apart agree: a window manager or compositor may
    still be moving or sizing a window it just changed."""
    values = [read()]

    def steady():
        time.sleep(0.1)
        values.append(read())
        return values[-1] == values[-2]

    wait_until(steady, timeout, message=message)
    return values[-1]


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A page that goes away mid-request (navigation, the program quitting) is normal here.
        pass


class TestServer:
    """Routes: path -> (status, headers, body bytes) or a callable(handler) that answers itself.
    Every request is recorded with its headers; POST /report/<name> stores a JSON value."""

    def __init__(self):
        self.routes = {}
        self.requests = []
        self.reports = {}
        self._cond = threading.Condition()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _answer(self):
                parsed = urllib.parse.urlsplit(self.path)
                with outer._cond:
                    outer.requests.append({"method": self.command, "path": self.path,
                                           "headers": dict(self.headers.items())})
                    outer._cond.notify_all()
                if parsed.path.startswith("/report/"):
                    length = int(self.headers.get("Content-Length") or 0)
                    raw = self.rfile.read(length) if length else b"null"
                    name = urllib.parse.unquote(parsed.path[len("/report/"):])
                    try:
                        value = json.loads(raw or b"null")
                    except ValueError:
                        value = raw.decode("utf-8", "replace")
                    with outer._cond:
                        outer.reports.setdefault(name, []).append(value)
                        outer._cond.notify_all()
                    self._send(204, {}, b"")
                    return
                route = outer.routes.get(parsed.path)
                if route is None:
                    self._send(404, {"Content-Type": "text/plain"}, b"not found")
                elif callable(route):
                    route(self)
                else:
                    status, headers, body = route
                    self._send(status, headers, body)

            def _send(self, status, headers, body):
                self.send_response(status)
                for key, value in headers.items():
                    self.send_header(key, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            do_GET = do_POST = do_HEAD = _answer

        self.httpd = _Server(("127.0.0.1", PORT), Handler)
        # shutdown() waits for the loop's next look at its flag: every 0.5 s by default,
        # half a second at the end of every case.
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True)
        self.thread.start()

    def route(self, path, body, content_type="text/html; charset=utf-8", status=200, headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.routes[path] = (status, {"Content-Type": content_type, **(headers or {})}, body)

    def route_handler(self, path, handler):
        self.routes[path] = handler

    def wait_report(self, name, timeout=10.0, count=1):
        """The `count`-th value reported under `name` (waits for it)."""
        with self._cond:
            ok = self._cond.wait_for(lambda: len(self.reports.get(name, [])) >= count, timeout)
            if not ok:
                raise AssertionError(f"no report {name!r} within {timeout}s (have {sorted(self.reports)})")
            return self.reports[name][count - 1]

    def has_report(self, name):
        with self._cond:
            return name in self.reports

    def wait_request(self, path, timeout=10.0):
        with self._cond:
            found = []

            def seen():
                found[:] = [r for r in self.requests if urllib.parse.urlsplit(r["path"]).path == path]
                return bool(found)

            if not self._cond.wait_for(seen, timeout):
                raise AssertionError(f"no request for {path} within {timeout}s")
            return found[0]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Display:
    """Xvfb on a free display number, with openbox as window manager. What either prints goes
    to a log in the window manager's folder and is shown when they fail to come up."""

    def __init__(self, width=1600, height=1000):
        self.wm_home = tempfile.mkdtemp(prefix="zorvane-wm-")
        self.log_path = os.path.join(self.wm_home, "x.log")
        self._log = open(self.log_path, "wb")
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             # Without -noreset the server resets whenever its last client leaves, and a
             # client connecting just then (openbox while the readiness probe leaves) fails.
             "-noreset"],
            pass_fds=(write_end,), stdout=self._log, stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            self._fail("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env({"HOME": self.wm_home}),
                                   stdout=self._log, stderr=subprocess.STDOUT)
        try:
            wait_until(lambda: self._wm_ready(), 30, message="openbox")
        except AssertionError:
            self._fail("openbox did not come up")

    def _fail(self, what):
        self._log.flush()
        with open(self.log_path, "rb") as f:
            log = f.read().decode("utf-8", "replace")[-2000:]
        states = ", ".join(f"{name} {'running' if p.poll() is None else 'exited ' + str(p.returncode)}"
                           for name, p in (("Xvfb", self.xvfb), ("openbox", getattr(self, "wm", None))) if p)
        self.close()
        raise AssertionError(f"{what} ({states}); their output:\n{log}")

    def env(self, extra=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.name}
        env.update(extra or {})
        return env

    def _wm_ready(self):
        try:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(),
                                 capture_output=True, text=True, timeout=5)
        except subprocess.TimeoutExpired:
            return False
        return "window id" in out.stdout

    def run(self, *args, check=True):
        # X tools can block on a wedged server; a test fails then instead of hanging.
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, check=check, timeout=30)

    def active_window(self):
        return self.run("xdotool", "getactivewindow", check=False).stdout.strip()

    def wait_active(self, window, message="the window to have the keyboard"):
        """Keys go to the window with the focus; the window manager moves it a little after a map
        or an unmap, so a key sent before that is lost."""
        wait_until(lambda: self.active_window() == window, message=message)

    def pids(self):
        return [process.pid for process in (self.xvfb, getattr(self, "wm", None)) if process]

    def close(self):
        for process in (getattr(self, "wm", None), self.xvfb):
            if process is None:
                continue
            if process.poll() is None:
                process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._log.close()
        shutil.rmtree(self.wm_home, ignore_errors=True)


class App:
    """One run of the program."""

    def __init__(self, display, executable, home, env_extra, launcher=(), args=()):
        self.display = display
        self.home = home
        # GTK's accessibility bridge stays on, as on a desktop; with a session bus it and the
        # engine start the accessibility bus there, which ends with the bus (SessionBus).
        env = display.env({"HOME": home, "LANG": "C.UTF-8", "GDK_BACKEND": "x11"})
        if not launcher:  # another user could not write the shared caches
            os.makedirs(USER_CACHES, exist_ok=True)
            env.update({"MESA_SHADER_CACHE_DIR": os.path.join(USER_CACHES, "mesa"),
                        "GST_REGISTRY": os.path.join(USER_CACHES, "gstreamer-registry.bin")})
        env.update(env_extra or {})
        env = {k: v for k, v in env.items() if v is not None}
        # One file per run: several runs share a HOME.
        descriptor, self.stderr_path = tempfile.mkstemp(prefix=".zorvane-stderr-", dir=home)
        self._stderr = os.fdopen(descriptor, "wb")
        self.process = subprocess.Popen([*launcher, executable, *args], env=env, cwd=home, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self._stderr, start_new_session=True)
        self._window = None

    @property
    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=15.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not exit")

    def stop(self, sig=signal.SIGTERM, timeout=15.0):
        """Sends `sig` and returns the exit status."""
        if self.alive():
            self.process.send_signal(sig)
        return self.wait_exit(timeout)

    def window(self, timeout=15.0):
        """The X id of the program's visible top-level window (waits for it to be mapped)."""
        if self._window is None:
            def find():
                out = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                       check=False).stdout.split()
                return out[-1] if out else None
            self._window = wait_until(find, timeout, message="the program's window")
        return self._window

    def windows(self):
        """The program's visible top-level windows, the main one first."""
        out = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid), check=False)
        main = self.window()
        return [main] + [w for w in out.stdout.split() if w != main]

    def net_wm_state(self):
        out = self.display.run("xprop", "-id", self.window(), "_NET_WM_STATE", check=False).stdout
        return set(part.strip() for part in out.split("=", 1)[-1].split(",")) if "=" in out else set()

    def geometry(self, window=None):
        """(x, y, width, height) of the client area in root coordinates."""
        out = self.display.run("xwininfo", "-id", window or self.window()).stdout
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":", 1)[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_extents(self, window=None):
        """(left, right, top, bottom) of the window manager's frame."""
        out = self.display.run("xprop", "-id", window or self.window(), "_NET_FRAME_EXTENTS", check=False).stdout
        return tuple(int(v) for v in out.split("=", 1)[1].split(",")) if "=" in out else (0, 0, 0, 0)

    def settled_geometry(self, window=None):
        return wait_steady(lambda: self.geometry(window))

    def click_close_button(self, window=None):
        """A click on the title bar's last button (openbox's layout NLIMC ends with Close).
        A window coming back from minimised may first show where the window manager put it and
        move to its own place a moment later, so the click waits until the window stays put."""
        x, y, width, _ = self.settled_geometry(window)
        _, right, top, _ = self.frame_extents(window)
        self.display.run("xdotool", "mousemove", str(x + width + right - 10), str(y - top + 10), "click", "1")

    def key(self, *keys):
        """Real key presses sent to the focused window, e.g. app.key("ctrl+shift+l")."""
        self.display.run("xdotool", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.display.run("xdotool", "type", "--delay", "20", text)

    def open_context_menu(self, key="shift+F10"):
        """Opens the view's context menu from the keyboard and waits for it to be mapped: it
        asks the page process first, so keys sent at once would reach the page instead."""
        before = set(self.windows())
        self.key(key)
        wait_until(lambda: set(self.windows()) - before, message="the context menu")

    def focus(self):
        self.display.run("xdotool", "windowactivate", "--sync", self.window(), check=False)
        self.display.run("xdotool", "windowfocus", "--sync", self.window(), check=False)

    def children(self, name):
        """Pids of the program's live child processes whose name (as /proc shows it, at most 15
        characters) begins with `name`, such as "WebKitWebProces"."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                with open(f"/proc/{entry}/comm") as f:
                    comm = f.read().strip()
            except OSError:
                continue
            if int(fields[1]) == self.process.pid and comm.startswith(name) and fields[0] != "Z":
                found.append(int(entry))
        return found

    def kill(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(5)
        self._stderr.close()


def install_fake_url_handler(home):
    """Makes a desktop entry the default handler for http, https, mailto and tel in `home`;
    it appends every address it is asked to open to the returned file, one a line."""
    record = os.path.join(home, "opened-addresses.txt")
    apps = os.path.join(home, ".local", "share", "applications")
    os.makedirs(apps, exist_ok=True)
    script = os.path.join(home, "record-opened.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    os.chmod(script, 0o755)
    schemes = ["http", "https", "mailto", "tel"]
    with open(os.path.join(apps, "zorvane-test-opener.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test opener\n"
                f"Exec={script} %u\nNoDisplay=true\n"
                "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in schemes) + "\n")
    config = os.path.join(home, ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n")
        for s in schemes:
            f.write(f"x-scheme-handler/{s}=zorvane-test-opener.desktop\n")
    return record


def _reap(process):
    """Waits for a helper process asked to leave, killing it when it does not, and closes its
    output pipe."""
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)
    process.stdout.close()


class SessionBus:
    """A private D-Bus session bus; the program runs without one unless given its env(). The
    services it starts (the accessibility bus) share the user's `home`, as on a desktop, and
    leave with the bus."""

    def __init__(self, home):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env={**os.environ, "HOME": home}, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.close()
            raise AssertionError("dbus-daemon gave no address")

    def env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        self.process.terminate()
        _reap(self.process)


class FakeService:
    """A stand-in desktop service, a script of this folder run on `bus`: it prints "ready" once
    it owns its names, records what it sees as JSON lines in `record_path` and takes requests,
    one a line, on its standard input."""

    def __init__(self, script, bus, record_path, arguments=()):
        self.record_path = record_path
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, script), record_path, *arguments],
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **bus.env()},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.close()
            raise AssertionError(f"the fake service {script} did not start")

    def records(self):
        return [json.loads(line) for line in read_lines(self.record_path)]

    def wait_record(self, timeout=10.0, **fields):
        """The first record whose fields have the given values (waits for it)."""
        def found():
            for record in self.records():
                if all(record.get(key) == value for key, value in fields.items()):
                    return record
            return None
        return wait_until(found, timeout, message=f"a record {fields}")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def close(self):
        if self.process.stdin and not self.process.stdin.closed:
            self.process.stdin.close()  # its end of input: the service leaves
        _reap(self.process)


class FakeNotifications(FakeService):
    """The desktop's notification service played by fake_notifications.py on `bus`: what the
    program asked of it, and the user's clicks."""

    def __init__(self, bus, record_path, gtk=False):
        super().__init__("fake_notifications.py", bus, record_path, ["--gtk"] if gtk else [])

    def calls(self, method=None):
        return [call for call in self.records() if method is None or call["method"] == method]

    def wait_call(self, method, timeout=10.0, **fields):
        """The first call of `method` whose fields have the given values (waits for it)."""
        return self.wait_record(timeout, method=method, **fields)

    def act(self, command, notification_id, argument):
        self.send(f"{command} {notification_id} {argument}")

    def click(self, notification_id):
        """The user clicks the notification itself: its default action."""
        self.act("invoke", notification_id, "default")


class FakeTray(FakeService):
    """The desktop's tray (a StatusNotifierWatcher with a host) and launcher played by
    fake_tray.py on `bus`; without `watcher` it only hears the launcher's signals."""

    def __init__(self, bus, record_path, watcher=True):
        super().__init__("fake_tray.py", bus, record_path, [] if watcher else ["--no-watcher"])

    def request(self, line, timeout=10.0):
        """Sends a request and returns its recorded answer."""
        count = sum(1 for record in self.records() if record.get("reply") == line)
        self.send(line)
        return wait_until(lambda: ([r for r in self.records() if r.get("reply") == line][count:] or [None])[0],
                          timeout, message=f"the fake tray's answer to {line!r}")

    def launcher_updates(self):
        return [r for r in self.records() if "launcher" in r]


def read_lines(path):
    try:
        with open(path) as f:
            return [line.rstrip("\n") for line in f]
    except FileNotFoundError:
        return []


class AppTest(unittest.TestCase):
    """Base class: one display for the class; a fresh HOME and test server for each test, and a
    failure for a test that leaves a process running."""

    variant = "default"

    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        self.addCleanup(self._check_nothing_left)  # the last cleanup: after everything the case ends
        self.home = tempfile.mkdtemp(prefix="zorvane-home-")
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(self.downloads)
        self.server = TestServer()
        self.apps = []
        self.addCleanup(self._cleanup)

    def _cleanup(self):
        for app in self.apps:
            app.kill()
        self.server.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def _check_nothing_left(self):
        """Fails a case that leaves a process running, naming it, and kills it so that the next
        case starts clean. Only the class's display stays. Outside tests/support/contain (the
        way tests/e2e/run starts every case) there is no telling the case's processes apart."""
        if not processes.contained():
            return
        left = processes.end_left_running(keep=self.display.pids())
        if left:
            self.fail("the case left processes running:\n  " + "\n  ".join(left))

    def executable(self, variant=None):
        path = os.path.join(BUILD_DIR, "zorvane-" + (variant or self.variant))
        if not os.path.exists(path):
            self.fail(f"{path} is not built")
        return path

    def start_app(self, env=None, variant=None, launcher=(), args=()):
        """`launcher`: a command that execs the program in its own process, e.g. as another user;
        `args`: the program's command line."""
        app = App(self.display, self.executable(variant), self.home, env, launcher, args)
        self.apps.append(app)
        return app

    def wait_report(self, name, timeout=10.0, count=1):
        return self.server.wait_report(name, timeout, count)

    def reports(self, name):
        """Every value reported under `name` so far."""
        return list(self.server.reports.get(name, []))

    def start_ready(self, start_page):
        """The app on `start_page`, which reports "ready" once set up, with the keyboard focus."""
        self.server.route("/start", start_page)
        app = self.start_app()
        self.wait_report("ready")
        app.focus()
        return app

    def wait_download(self, name, timeout=15.0):
        """The bytes of Downloads/<name> once it is there (waits for it)."""
        path = os.path.join(self.downloads, name)
        wait_until(lambda: os.path.exists(path), timeout, message=name)
        with open(path, "rb") as f:
            return f.read()

    def session_bus(self):
        bus = SessionBus(self.home)
        self.addCleanup(bus.close)
        return bus

    def fake_notifications(self, bus, gtk=False):
        """The desktop's notification service; with `gtk`, also the GTK one, as on GNOME."""
        fake = FakeNotifications(bus, os.path.join(self.home, "notification-calls.jsonl"), gtk)
        self.addCleanup(fake.close)
        return fake

    def fake_tray(self, bus, watcher=True):
        """The desktop's tray and launcher; without `watcher`, a desktop without a tray."""
        fake = FakeTray(bus, os.path.join(self.home, "tray-records.jsonl"), watcher)
        self.addCleanup(fake.close)
        return fake
