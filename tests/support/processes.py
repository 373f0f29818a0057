"""What is still running in a PID namespace of tests/support/contain, read from its /proc."""
import collections
import os
import signal
import time

ZOMBIE = "Z"
Process = collections.namedtuple("Process", "parent state name")


def table():
    """pid -> Process (parent pid, state letter, command name) for every process this /proc
    shows."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:  # gone since the listing
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        found[int(entry)] = Process(int(fields[1]), fields[0], stat[stat.index("(") + 1:stat.rindex(")")])
    return found


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            line = f.read().rstrip(b"\0").replace(b"\0", b" ").decode("utf-8", "replace")
    except OSError:
        return "(gone)"
    if line:
        return line
    try:  # a process that has cleared its arguments still has its name
        with open(f"/proc/{pid}/comm") as f:
            return f"[{f.read().strip()}]"
    except OSError:
        return "(gone)"


def contained():
    """True inside tests/support/contain (which names its namespace in ZORVANE_CONTAINED);
    elsewhere /proc shows the whole machine, and no list of it says what a test left."""
    return os.environ.get("ZORVANE_CONTAINED") == os.readlink("/proc/self/ns/pid")


def left_running(keep=()):
    """The live processes other than this one, its ancestors, and the processes in `keep` with
    all they started (zombies have ended: only their parent's reaping is left)."""
    processes = table()
    spared = set()
    pid = os.getpid()
    while pid in processes:
        spared.add(pid)
        pid = processes[pid].parent

    def spared_by_keep(pid):
        seen = set()
        while pid in processes and pid not in seen:
            if pid in keep:
                return True
            seen.add(pid)
            pid = processes[pid].parent
        return False

    return sorted(pid for pid, process in processes.items()
                  if pid not in spared and process.state != ZOMBIE and not spared_by_keep(pid))


def end_left_running(keep=(), grace=5.0):
    """Waits up to `grace` seconds for what is still running (see left_running) to end by
    itself, kills what has not, and returns the command lines of those killed."""
    deadline = time.monotonic() + grace
    while True:
        pids = left_running(keep)
        if not pids or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    named = [f"{pid} {command_line(pid)}" for pid in pids]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return named
