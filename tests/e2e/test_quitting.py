"""A start made while the running instance is on its way out: it must not hand over to the
leaving instance and vanish, but become the running one and show its window."""
import os
import signal
import socket
import tempfile
import threading
import unittest

import harness
from harness import page, wait_until, ORIGIN
from test_window_state import IDENTIFIER


class HeldBus:
    """A way to the session bus that a client enters at once but that carries nothing until
    it is opened: a start held at the moment it registers on the bus, however slowly the
    machine starts programs."""

    def __init__(self, bus_address, folder):
        kind, _, rest = bus_address.partition(":")
        fields = dict(field.split("=", 1) for field in rest.split(","))
        self.target = "\0" + fields["abstract"] if "abstract" in fields else fields["path"]
        path = os.path.join(folder, "held-bus")
        self.address = f"unix:path={path}"
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(path)
        self.listener.listen()
        self.entered = threading.Event()
        self.opened = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        # Every connection is held: GTK's accessibility bridge makes one of its own before the
        # application registers on the bus.
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.entered.set()
            threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        self.opened.wait()
        bus = socket.socket(socket.AF_UNIX)
        bus.connect(self.target)
        for source, sink in ((client, bus), (bus, client)):
            threading.Thread(target=self._copy, args=(source, sink), daemon=True).start()

    @staticmethod
    def _copy(source, sink):
        try:
            while data := source.recv(65536):
                sink.sendall(data)
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def open(self):
        self.opened.set()

    def close(self):
        self.opened.set()
        self.listener.close()


def resume(process):
    if process.poll() is None:
        os.kill(process.pid, signal.SIGCONT)


class QuittingTest(harness.AppTest):
    def test_a_start_while_the_instance_quits_slowly_gets_a_window(self):
        bus = self.session_bus()
        service = self.fake_notifications(bus)
        folder = os.path.join(self.home, ".local", "share", IDENTIFIER)
        os.makedirs(folder)
        with open(os.path.join(folder, "site-permissions"), "w") as f:
            f.write(f"allow notifications {ORIGIN}\n")
        self.server.route("/start", page("<script>new Notification('just now')</script>"))
        first = self.start_app(env={**bus.env(), "G_MESSAGES_DEBUG": "zorvane-notifications"})
        first.window()
        service.wait_call("Notify", summary="just now")

        # Another start, held where it registers on the bus (a HOME of its own: what matters
        # is the application id on the bus).
        held = HeldBus(bus.address, self.home)
        self.addCleanup(held.close)
        second_home = tempfile.mkdtemp(prefix="zorvane-home-")
        self.addCleanup(harness.shutil.rmtree, second_home, True)
        second = harness.App(self.display, self.executable(), second_home, {"DBUS_SESSION_BUS_ADDRESS": held.address})
        self.apps.append(second)
        self.assertTrue(held.entered.wait(30), "the second start never reached the bus")

        # The desktop's notification service stops answering: at the exit the running instance
        # waits for it (up to a second) to withdraw the notification it just sent.
        os.kill(service.process.pid, signal.SIGSTOP)
        self.addCleanup(resume, service.process)
        first.process.send_signal(signal.SIGTERM)
        wait_until(lambda: "withdrawn" in first.stderr, message="the quit under way")
        held.open()

        def window_or_end():
            if not second.alive():
                return True
            try:
                return second.window(timeout=0.5)
            except AssertionError:
                return None
        wait_until(window_or_end, timeout=30, message="the new start's window or its end")
        resume(service.process)
        self.assertTrue(second.alive(), f"the new start ended with status {second.process.returncode}")
        self.assertEqual(first.wait_exit(), 0)
        self.assertNotIn("Cannot register", second.stderr)
        # The new instance is the running one: a further start hands over to it.
        third = self.start_app(env=bus.env())
        self.assertEqual(third.wait_exit(), 0)
        self.assertTrue(second.alive())


if __name__ == "__main__":
    unittest.main()
