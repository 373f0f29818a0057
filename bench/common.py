"""Shared pieces of the side-by-side benchmarks: the programs compared, process-tree CPU and
memory from /proc, and starting/stopping a program under the benchmark's Xvfb display."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402,F401

# Chromium's app mode with its own background traffic off, drawing in software as the others do.
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-gpu"] + (["--no-sandbox"] if os.geteuid() == 0 else [])
TICKS = os.sysconf("SC_CLK_TCK")
HERE = os.path.dirname(os.path.abspath(__file__))


def prepare():
    """Installs the benchmarks' own packages (bench/setup) when missing, then contains the run
    (see contain)."""
    if os.environ.get("ZORVANE_BENCH_NETNS") == "1":
        return
    if subprocess.run([os.path.join(HERE, "setup")], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit("bench/setup could not install the benchmarks' packages")
    contain()


def contain():
    """Runs the calling script again inside a private network namespace with only loopback up,
    where the fixed test ports are free and nothing reaches out, and in a PID namespace of its
    own (tests/support/contain): nothing the run starts outlives it, and what is left running
    at its end is named and fails it."""
    if os.environ.get("ZORVANE_BENCH_NETNS") == "1":
        return
    os.environ["ZORVANE_BENCH_NETNS"] = "1"
    script = os.path.abspath(sys.argv[0])
    os.execv(os.path.join(harness.REPO, "tests", "support", "contain"),
             ["contain", "--net", "sh", "-c", 'ip link set lo up && exec "$0" "$@"', script, *sys.argv[1:]])


def before_build():
    """The build folder of an earlier version to measure beside this one in the same run
    (ZORVANE_BENCH_BEFORE), or None."""
    return os.environ.get("ZORVANE_BENCH_BEFORE") or None


def programs(url, with_chromium=True):
    """name -> function(home) giving the command line that opens `url` (ours opens its start page).
    With ZORVANE_BENCH_BEFORE set to another build folder, its program is measured too, as
    "zorvane before"."""
    build = harness.BUILD_DIR
    ours = os.path.join(build, "zorvane-default")
    bare = os.path.join(build, "bench", "bench_minimal_webview")
    before = before_build() and os.path.join(before_build(), "zorvane-default")
    for path in (ours, bare, before):
        if path and not os.path.exists(path):
            sys.exit(f"{path} is missing: build first (scripts/build)")
    result = {"zorvane": lambda home: [ours], "bare webview": lambda home: [bare, url]}
    if before:
        result["zorvane before"] = lambda home: [before]
    if with_chromium:
        chromium = shutil.which("chromium")
        result["chromium --app"] = lambda home: [chromium, *CHROMIUM_FLAGS,
                                                 "--user-data-dir=" + os.path.join(home, "chromium"),
                                                 "--app=" + url]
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


def process_kind(pid):
    """"page" for an engine's page (renderer) process, "network" for its network process,
    "main" for the rest of the tree; None when the process is gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            cmdline = f.read().decode("utf-8", "replace")
    except OSError:
        return None
    if "WebKitWebProcess" in cmdline or "--type=renderer" in cmdline:
        return "page"
    if "WebKitNetworkProcess" in cmdline or "NetworkService" in cmdline:
        return "network"
    return "main"


def pss_kib_by_kind(pid):
    """{"main", "page", "network": PSS in KiB} over the process and its descendants."""
    totals = {"main": 0, "page": 0, "network": 0}
    for p in descendants(pid):
        kind = process_kind(p)
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:") and kind:
                        totals[kind] += int(line.split()[1])
        except OSError:
            pass
    return totals


def private_kib(pid):
    """Memory no other process shares (Private_Clean + Private_Dirty) over the process tree: it
    does not move with what other programs on the machine map of the same libraries, as PSS does."""
    total = 0
    for p in descendants(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith(("Private_Clean:", "Private_Dirty:")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def mapped_files(pid):
    """{file: resident KiB} of the files the process maps (libraries, data files)."""
    files = {}
    current = None
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                fields = line.split()
                if "-" in fields[0] and len(fields) >= 5 and ":" in fields[3]:
                    current = fields[5] if len(fields) > 5 and fields[5].startswith("/") else None
                    if current:
                        files.setdefault(current, 0)
                elif current and fields[0] == "Rss:":
                    files[current] += int(fields[1])
    except OSError:
        pass
    return files


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


class Desktop:
    """Xvfb with openbox and a session bus: what every program of a benchmark runs in. On the
    bus our program registers its single instance, and the others find one as they would; the
    accessibility bus that the programs start there keeps its files in a folder of the bus."""

    def __init__(self):
        self.display = harness.Display()
        self.bus_home = tempfile.mkdtemp(prefix="zorvane-bench-bus-")
        try:
            self.bus = harness.SessionBus(self.bus_home)
        except Exception:
            self.display.close()
            shutil.rmtree(self.bus_home, ignore_errors=True)
            raise

    def env(self, extra=None):
        return self.display.env({"DBUS_SESSION_BUS_ADDRESS": self.bus.address, **(extra or {})})

    def run(self, *args, check=True):
        return self.display.run(*args, check=check)

    def close(self):
        self.bus.close()
        self.display.close()
        shutil.rmtree(self.bus_home, ignore_errors=True)


class Run:
    """One program started in a fresh HOME on the display; `started` is the monotonic time just
    before it was started, `stderr` what it printed there (once closed)."""

    def __init__(self, desktop, command_for_home, env=None, home=None):
        """`home`: a HOME shared with other runs, left in place on close; else a fresh one."""
        self.own_home = home is None
        self.home = tempfile.mkdtemp(prefix="zorvane-bench-") if home is None else home
        os.makedirs(os.path.join(self.home, "Downloads"), exist_ok=True)
        env = desktop.env({"HOME": self.home, "LANG": "C.UTF-8", "GDK_BACKEND": "x11",
                           **(env or {})})
        self.stderr_file = tempfile.TemporaryFile()
        self.stderr = ""
        self.started = time.monotonic()
        self.process = subprocess.Popen(command_for_home(self.home), env=env, cwd=self.home,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr_file, start_new_session=True)
        self.pid = self.process.pid

    def stderr_so_far(self):
        """What the program has printed on stderr until now, while it runs."""
        return os.pread(self.stderr_file.fileno(), os.fstat(self.stderr_file.fileno()).st_size, 0).decode(
            "utf-8", "replace")

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.pid, signal.SIGKILL)
                self.process.wait()
        if not self.stderr_file.closed:
            self.stderr_file.seek(0)
            self.stderr = self.stderr_file.read().decode("utf-8", "replace")
            self.stderr_file.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
