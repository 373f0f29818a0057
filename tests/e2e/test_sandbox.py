"""The engine's sandbox: page processes run inside bubblewrap for an unprivileged user, and the
bridge and downloads work there; as root, or where no user namespace can be made, the sandbox
is off, with one line saying so, and pages work as before.

The unprivileged user: when the tests run as root (the usual case), `nobody`, reached with
setpriv; when they run as another user, tests/e2e/run has mapped that user to root in a user
namespace, and a nested one maps the user back. Either way the program runs in the case's own
network namespace, with a HOME of its own and the case's display, which Xvfb opens to every
local client as it is started without an authorization file."""
import os
import pwd
import unittest

import harness
from harness import ORIGIN, page, processes

SANDBOX_OFF_AS_ROOT = "Running as root: the web engine's sandbox is off, so page processes run unconfined."
PDF_BYTES = bytes(range(256)) * 32 + b"%%EOF"

# The bridge's download command, then a download of the web view itself (an attachment).
PAGE = f"""<script>
addEventListener('load', async () => {{
  try {{
    await window.__zorvane.invoke('download_file',
        {{params: {{url: '{ORIGIN}/files/report.pdf', filename: 'report.pdf'}}}});
    await report('bridge', 'resolved');
  }} catch (e) {{
    await report('bridge', 'rejected: ' + e);
  }}
  location.href = '/export';
}});
</script>"""


def unprivileged_launcher():
    """The command that runs a program as an unprivileged user, and that user's uid and gid."""
    with open("/proc/self/uid_map") as f:
        _inside, outside, _count = f.readline().split()
    if outside == "0":  # the system's own root
        nobody = pwd.getpwnam("nobody")
        return (["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups", "--"],
                nobody.pw_uid, nobody.pw_gid)
    with open("/proc/self/gid_map") as f:
        gid_outside = f.readline().split()[1]
    return (["unshare", "--user", f"--map-user={outside}", f"--map-group={gid_outside}", "--"],
            0, 0)  # the files stay those of this namespace's root, the real user


def page_processes(app_pid):
    """The web page processes started by the program, each with the names of the processes
    between it and the program."""
    table = processes.table()
    found = []
    for pid, process in table.items():
        if not process.name.startswith("WebKitWebProces"):
            continue
        between = []
        parent = process.parent
        while parent not in (app_pid, 0, 1) and parent in table:
            between.append(table[parent].name)
            parent = table[parent].parent
        if parent == app_pid:
            found.append((pid, between))
    return found


def mount_namespace(pid):
    return os.readlink(f"/proc/{pid}/ns/mnt")


class SandboxTest(harness.AppTest):
    def route_pages(self):
        self.server.route("/files/report.pdf", PDF_BYTES, content_type="application/pdf")
        self.server.route("/export", b"id,name\n1,one\n" * 500, content_type="text/csv",
                          headers={"Content-Disposition": 'attachment; filename="data.csv"'})
        self.server.route("/start", page(PAGE))

    def test_an_unprivileged_user_gets_page_processes_in_bubblewrap_with_the_bridge_and_downloads(self):
        launcher, uid, gid = unprivileged_launcher()
        for folder, _subfolders, files in os.walk(self.home):
            for name in [folder, *(os.path.join(folder, f) for f in files)]:
                os.chown(name, uid, gid)
        self.route_pages()
        app = self.start_app(launcher=launcher)
        try:  # the first page process in a sandbox starts slower on a busy machine
            bridge = self.wait_report("bridge", timeout=30)
        except AssertionError as error:
            self.fail(f"{error}\nThe program's standard error:\n{app.stderr}")
        self.assertEqual(bridge, "resolved")
        self.assertEqual(self.wait_download("report.pdf"), PDF_BYTES)
        self.assertEqual(self.wait_download("data.csv"), b"id,name\n1,one\n" * 500)
        self.assertEqual(os.stat(os.path.join(self.downloads, "data.csv")).st_uid, uid)

        processes = page_processes(app.process.pid)
        self.assertTrue(processes, "no page process found")
        for pid, between in processes:
            self.assertIn("bwrap", between, pid)
            self.assertNotEqual(mount_namespace(pid), mount_namespace(app.process.pid))
        self.assertNotIn("sandbox", app.stderr)
        self.assertEqual(app.stop(), 0)

    def test_where_no_user_namespace_can_be_made_the_sandbox_is_off_with_one_line(self):
        # A user namespace whose limit lets the program's own be the last one made.
        launcher = ["unshare", "--user", "--map-root-user", "sh", "-c",
                    'echo 1 > /proc/sys/user/max_user_namespaces'
                    ' && exec unshare --user --map-user=65534 --map-group=65534 -- "$0"']
        self.route_pages()
        app = self.start_app(launcher=launcher)
        self.assertEqual(self.wait_report("bridge"), "resolved")
        self.assertEqual(self.wait_download("data.csv"), b"id,name\n1,one\n" * 500)
        for pid, between in page_processes(app.process.pid):
            self.assertEqual(between, [], pid)
        lines = [line for line in app.stderr.splitlines() if "sandbox" in line]
        self.assertEqual(len(lines), 1, app.stderr)
        self.assertTrue(lines[0].startswith("The web engine's sandbox is off: ") and "user.max_user_namespaces" in lines[0],
                        lines[0])

    def test_as_root_the_sandbox_is_off_with_one_line(self):
        self.route_pages()
        app = self.start_app()
        self.assertEqual(self.wait_report("bridge"), "resolved")
        self.assertEqual(self.wait_download("data.csv"), b"id,name\n1,one\n" * 500)
        processes = page_processes(app.process.pid)
        self.assertTrue(processes, "no page process found")
        for pid, between in processes:
            self.assertEqual(between, [], pid)
            self.assertEqual(mount_namespace(pid), mount_namespace(app.process.pid))
        self.assertEqual([line for line in app.stderr.splitlines() if "sandbox" in line], [SANDBOX_OFF_AS_ROOT])


if __name__ == "__main__":
    unittest.main()
