"""Weston, Debian's reference Wayland compositor, for the cases that run the program with
GDK_BACKEND=wayland. Headless by default; on the x11 backend its output is a window of an X
display, whose pointer (xdotool) is a real seat, for the cases that click.

What the compositor holds is read from outside through its debug protocol (`--debug`): the
scene graph names each toplevel's title, app id, client PID and where it is drawn."""
import os
import re
import shutil
import subprocess
import tempfile

from harness import wait_until

SOCKET = "wayland-zorvane"
# View 0 (role xdg_toplevel, PID 2037, surface ID 17, top-level window 'Title' of app.id, 0x55d3...):
_TOPLEVEL = re.compile(r"\(role xdg_toplevel, PID (\d+), surface ID \d+, top-level window(?: '(.*)')?(?: of (\S*))?, "
                       r"0x[0-9a-f]+\):$")
_BOX = re.compile(r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


class Weston:
    def __init__(self, backend="headless", x_display=None, width=1600, height=1000):
        self.backend = backend
        self.x_display = x_display
        self.runtime = tempfile.mkdtemp(prefix="zorvane-wayland-")  # private (0700), as XDG_RUNTIME_DIR must be
        self.log_path = os.path.join(self.runtime, "weston.log")
        self._log = open(self.log_path, "wb")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime}
        args = ["weston", f"--backend={backend}-backend.so", f"--socket={SOCKET}", "--no-config", "--idle-time=0",
                "--debug", f"--width={width}", f"--height={height}"]
        if backend == "x11":
            env["DISPLAY"] = x_display.name
            args.append("--use-pixman")
        self.process = subprocess.Popen(args, env=env, stdout=self._log, stderr=subprocess.STDOUT)
        try:
            wait_until(lambda: "Output 0" in self._scene_graph(), 30, message="Weston")
        except AssertionError:
            self._log.flush()
            with open(self.log_path, "rb") as f:
                log = f.read().decode("utf-8", "replace")[-2000:]
            self.close()
            raise AssertionError(f"Weston did not come up; its output:\n{log}")

    def env(self, extra=None):
        """The environment of a client of this compositor only: no X display to fall back on."""
        env = dict(extra or {})
        env.pop("DISPLAY", None)
        env.update({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime,
                    "WAYLAND_DISPLAY": SOCKET, "GDK_BACKEND": "wayland"})
        return env

    def _scene_graph(self):
        if self.process.poll() is not None:
            return ""
        try:
            return subprocess.run(["weston-debug", "scene-graph"], env=self.env(), capture_output=True, text=True,
                                  timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def toplevels(self, pid=None):
        """The toplevels the compositor shows (a minimised one is not shown), as dicts: pid,
        title, app_id, box (x1, y1, x2, y2, shadow included) and opaque (the window itself)."""
        found = []
        current = None  # the toplevel whose lines follow
        for line in self._scene_graph().splitlines():
            text = line.strip()
            if text.startswith("View "):
                match = _TOPLEVEL.search(text)
                current = {"pid": int(match[1]), "title": match[2], "app_id": match[3], "box": None,
                           "opaque": None} if match else None
                if current:
                    found.append(current)
            elif current and text.startswith(("position:", "[opaque:")):
                box = _BOX.search(text)
                if box:
                    current["box" if text.startswith("position") else "opaque"] = tuple(int(v) for v in box.groups())
            elif current and text == "[fully opaque]":
                current["opaque"] = current["box"]
        return [view for view in found if pid is None or view["pid"] == pid]

    def wait_toplevel(self, pid, timeout=20.0, condition=lambda view: True, message="the program's window"):
        last = []

        def seen():
            last[:] = self.toplevels(pid)
            views = [view for view in last if view["opaque"] and condition(view)]
            return views[0] if views else None
        try:
            return wait_until(seen, timeout, interval=0.2, message=message)
        except AssertionError as error:
            raise AssertionError(f"{error}; the compositor shows {last}") from None

    def pids(self):
        """What stays between the class's cases: the compositor, and the X display it runs in."""
        return [self.process.pid] + (self.x_display.pids() if self.x_display else [])

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self._log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
