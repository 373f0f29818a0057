"""Shared pieces of the side-by-side benchmarks: the programs compared, process-tree CPU and
memory from /proc, and starting/stopping a program under the benchmark's Xvfb display."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402,F401

CHROMIUM_FLAGS = ["--no-sandbox", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"]
TICKS = os.sysconf("SC_CLK_TCK")


def ensure_chromium():
    """Debian's chromium, installed when missing; None when it cannot be installed."""
    path = shutil.which("chromium")
    if path is None:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", "chromium"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        path = shutil.which("chromium")
    return path


def programs(url, with_chromium=True):
    """name -> function(home) giving the command line that opens `url` (ours opens its start page)."""
    build = harness.BUILD_DIR
    ours = os.path.join(build, "zorvane-default")
    bare = os.path.join(build, "bench", "bench_minimal_webview")
    for path in (ours, bare):
        if not os.path.exists(path):
            sys.exit(f"{path} is missing: build first (scripts/build)")
    result = {"zorvane": lambda home: [ours], "bare webview": lambda home: [bare, url]}
    if with_chromium:
        chromium = ensure_chromium()
        if chromium:
            result["chromium --app"] = lambda home: [chromium, *CHROMIUM_FLAGS,
                                                     "--user-data-dir=" + os.path.join(home, "chromium"),
                                                     "--app=" + url]
        else:
            print("chromium is not installed and could not be installed: left out", file=sys.stderr)
    return result


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_seconds(pid):
    """utime + stime of the process and all its descendants."""
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return total / TICKS


def pss_kib(pid):
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Run:
    """One program started in a fresh HOME on the display."""

    def __init__(self, display, command_for_home):
        self.home = tempfile.mkdtemp(prefix="zorvane-bench-")
        os.makedirs(os.path.join(self.home, "Downloads"))
        env = display.env({"HOME": self.home, "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        self.process = subprocess.Popen(command_for_home(self.home), env=env, cwd=self.home,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.pid = self.process.pid

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.pid, signal.SIGKILL)
                self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
