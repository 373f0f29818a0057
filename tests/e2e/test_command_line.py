"""The command line in the real program: an address of the site handed to the running instance
(it shows its window and goes there, the start exits 0) or taken as a new start's start page,
another host's address handed to the default handler, refusals with status 2 that leave the
running instance and HOME alone, --help and --version."""
import os
import subprocess
import time
import unittest

import harness
from harness import ORIGIN, OTHER_ORIGIN, page, wait_until

SHOWN = page("<script>report('shown', location.href)</script>")


def files_under(folder):
    """Every path under `folder` but the runs' standard-error files."""
    found = set()
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            if not name.startswith(".zorvane-stderr-"):
                found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


class CommandLineTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        for path in ("/start", "/inbox", "/other"):
            self.server.route(path, SHOWN)
        self.opened_record = harness.install_fake_url_handler(self.home)

    def start_running(self, bus):
        app = self.start_app(env=bus.env())
        app.window()
        self.assertEqual(self.wait_report("shown"), f"{ORIGIN}/start")
        return app

    def test_an_address_of_the_site_goes_to_the_running_window(self):
        bus = self.session_bus()
        first = self.start_running(bus)
        window = first.window()
        self.display.run("xdotool", "windowminimize", "--sync", window)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in first.net_wm_state(), message="minimised")

        address = f"{ORIGIN}/inbox?from=mail#msg-3"
        second = self.start_app(env=bus.env(), args=[address])
        self.assertEqual(second.wait_exit(), 0, second.stderr)
        self.assertEqual(self.wait_report("shown", count=2), address)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in first.net_wm_state(), message="de-iconified")
        wait_until(lambda: self.display.run("xdotool", "getactivewindow", check=False).stdout.strip() == window,
                   message="the running window is the active one")
        self.assertEqual(first.windows(), [window])
        self.assertEqual(harness.read_lines(self.opened_record), [])
        self.assertEqual(second.stderr, "")

    def test_a_page_with_unsaved_input_asks_before_it_is_left(self):
        self.server.route("/start", page("""<input id="field" style="position:fixed;inset:0">
          <script>
            window.addEventListener('beforeunload', (e) => { if (field.value) { e.preventDefault(); e.returnValue = ''; } });
            field.addEventListener('focus', () => report('focused', true));
            field.addEventListener('input', () => report('typed', field.value));
            report('shown', location.href);
          </script>"""))
        bus = self.session_bus()
        first = self.start_running(bus)
        first.focus()
        self.display.run("xdotool", "mousemove", "--window", first.window(), "200", "200", "click", "1")
        # The engine may pass keys on before a click still on its way, so typing waits for the focus.
        self.wait_report("focused")
        first.type("draft")
        # The keys reach the page one by one; the address must come after the last of them.
        wait_until(lambda: "draft" in self.reports("typed"), message="the typed draft")
        second = self.start_app(env=bus.env(), args=[f"{ORIGIN}/inbox"])
        self.assertEqual(second.wait_exit(), 0, second.stderr)
        time.sleep(1.5)
        self.assertEqual(self.server.reports["shown"], [f"{ORIGIN}/start"])  # the prompt holds the page
        first.key("Return")  # the prompt's default: leave
        self.assertEqual(self.wait_report("shown", count=2), f"{ORIGIN}/inbox")

    def test_an_address_of_the_site_is_the_start_page_of_a_new_start(self):
        app = self.start_app(args=[f"{ORIGIN}/inbox"])
        app.window()
        self.assertEqual(self.wait_report("shown"), f"{ORIGIN}/inbox")
        self.assertFalse(any(r["path"] == "/start" for r in self.server.requests))

    def test_another_hosts_address_goes_to_the_default_handler(self):
        bus = self.session_bus()
        first = self.start_running(bus)
        address = f"{OTHER_ORIGIN}/other?q=1"
        second = self.start_app(env=bus.env(), args=[address])
        self.assertEqual(second.wait_exit(), 0, second.stderr)
        wait_until(lambda: harness.read_lines(self.opened_record) == [address], message="handed to the default handler")
        time.sleep(0.7)  # room for anything that should not happen
        self.assertEqual(self.server.reports["shown"], [f"{ORIGIN}/start"])
        self.assertEqual(len(first.windows()), 1)

    def test_refused_command_lines_exit_2_and_leave_everything_alone(self):
        bus = self.session_bus()
        first = self.start_running(bus)
        cases = [
            # arguments, text on standard error, lines
            (["ftp://127.0.0.1/file"], "only http and https", 1),
            (["inbox/3"], "is not an address", 1),
            (["/etc/hostname"], "is not an address", 1),
            (["file:///etc/hostname"], "only http and https", 1),
            ([f"{ORIGIN}/a", f"{ORIGIN}/b"], "only one address", 1),
            (["--profile", "work space"], "is not a profile name", 1),
            (["--profile", "x" * 33, f"{ORIGIN}/inbox"], "is not a profile name", 1),
            (["--remove-profile", "../com.kova.675437"], "is not a profile name", 1),
            (["--no-such-option"], "Unknown option --no-such-option", 2),
        ]
        for arguments, text, lines in cases:
            with self.subTest(arguments[0]):
                run = self.start_app(env=bus.env(), args=arguments)
                self.assertEqual(run.wait_exit(), 2)
                self.assertIn(text, run.stderr)
                self.assertEqual(len(run.stderr.splitlines()), lines, run.stderr)
                if lines == 2:
                    self.assertRegex(run.stderr.splitlines()[1], r"^Usage: \S+ \[OPTION.*\] \[ADDRESS\]$")
        time.sleep(0.7)
        self.assertTrue(first.alive())
        self.assertEqual(self.server.reports["shown"], [f"{ORIGIN}/start"])
        self.assertEqual(harness.read_lines(self.opened_record), [])
        # The running instance keeps writing its own files; no profile was made.
        self.assertEqual([path for path in files_under(self.home) if "profile_" in path], [])

    def test_help_and_version_need_no_display(self):
        env = {"HOME": self.home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        before = files_under(self.home)
        version = subprocess.run([self.executable(), "--version"], env=env, capture_output=True, text=True, timeout=10)
        self.assertEqual((version.returncode, version.stdout, version.stderr), (0, "Zorvane 1.0.0\n", ""))
        for flag in ("--help", "-h"):
            shown = subprocess.run([self.executable(), flag], env=env, capture_output=True, text=True, timeout=10)
            self.assertEqual(shown.returncode, 0)
            self.assertEqual(shown.stderr, "")
            self.assertRegex(shown.stdout, r"^Usage:\n  \S+ \[OPTION.*\] \[ADDRESS\]\n")
            for option in ("--help", "--version", "--profile=NAME", "--remove-profile=NAME"):
                self.assertIn(option, shown.stdout)
        self.assertEqual(files_under(self.home), before)


if __name__ == "__main__":
    unittest.main()
