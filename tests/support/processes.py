"""What is still running in a PID namespace of tests/support/contain, read from its /proc."""
import os
import signal
import time

ZOMBIE = "Z"


def _table():
    """pid -> (parent pid, state) for every process this /proc shows."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:  # gone since the listing
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), fields[0])
    return table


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
    table = _table()
    spared = set()
    pid = os.getpid()
    while pid in table:
        spared.add(pid)
        pid = table[pid][0]

    def spared_by_keep(pid):
        seen = set()
        while pid in table and pid not in seen:
            if pid in keep:
                return True
            seen.add(pid)
            pid = table[pid][0]
        return False

    return sorted(pid for pid, (_parent, state) in table.items()
                  if pid not in spared and state != ZOMBIE and not spared_by_keep(pid))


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
