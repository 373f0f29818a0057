"""The Debian package of an app built from a test settings folder: its name, version,
dependencies and files, the desktop entry and AppStream file (validated), `cmake --install`
with another prefix, and the program unpacked into a temporary root running with the build
folder out of reach."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness
from harness import page
from test_bridge import ADMITTED, PROBE

SETTINGS = os.path.join(harness.HERE, "package_settings")
APP_ID = "org.example.TestNotes"
PACKAGE = "org.example.testnotes"
VERSION = "2.3.4"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
FILES = {
    f"usr/bin/{APP_ID}",
    f"usr/lib/{APP_ID}/webext/zorvane-webext.so",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    # The program's translations: every app has the same text domain, so each keeps its own.
    f"usr/share/{APP_ID}/locale/zh_CN/LC_MESSAGES/zorvane.mo",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}


def build_type():
    with open(os.path.join(harness.BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            if line.startswith("CMAKE_BUILD_TYPE:"):
                return line.split("=", 1)[1].strip()
    return "Release"


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def desktop_keys(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    assert lines[0] == "[Desktop Entry]", lines
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class PackageTest(harness.AppTest):
    """One case: the build is the slow part, and every check below reads what it made."""

    def test_the_package_builds_validates_installs_and_runs_unpacked(self):
        self.build = os.path.join(harness.BUILD_DIR, "package-test")
        self.work = tempfile.mkdtemp(prefix="zorvane-package-")
        self.addCleanup(shutil.rmtree, self.work, True)
        env = dict(os.environ, ZORVANE_PACKAGE_BUILD_DIR=self.build, CCACHE_BASEDIR=harness.REPO)
        # The main build's type, so the compiler cache serves most of this build.
        done = subprocess.run([os.path.join(harness.REPO, "scripts", "package"), f"-DZORVANE_SETTINGS_DIR={SETTINGS}",
                               f"-DCMAKE_BUILD_TYPE={build_type()}"],
                              env=env, capture_output=True, text=True, timeout=2000)
        self.assertEqual(done.returncode, 0, f"scripts/package failed:\n{done.stderr[-4000:]}")
        self.deb = done.stdout.splitlines()[-1]
        self.root = os.path.join(self.work, "root")
        subprocess.run(["dpkg-deb", "-x", self.deb, self.root], check=True)
        with self.subTest("the package is named after the app and holds its files"):
            self.check_package()
        with self.subTest("the desktop entry, icons and AppStream file"):
            self.check_desktop_files()
        with self.subTest("cmake --install honours the prefix and DESTDIR"):
            self.check_install_with_prefix()
        with self.subTest("the unpacked program runs with the build folder away"):
            self.check_unpacked_program()

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def check_package(self):
        self.assertTrue(os.path.isabs(self.deb))
        self.assertEqual(os.path.basename(self.deb), f"{PACKAGE}_{VERSION}_{self.field('Architecture')}.deb")
        self.assertEqual(self.field("Package"), PACKAGE)
        self.assertEqual(self.field("Version"), VERSION)
        depends = self.field("Depends")
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libsoup-3.0-0", "hunspell-en-us | hunspell-dictionary",
                        "bubblewrap", "xdg-dbus-proxy"):
            self.assertIn(library, depends)
        self.assertNotIn("libcurl", depends)  # downloads use the engine's own HTTP client
        description = self.field("Description")
        self.assertIn("127.0.0.1", description.splitlines()[0])
        self.assertIn("Test Notes", description)
        self.assertEqual(files_under(self.root), FILES)
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin", APP_ID), os.X_OK))

    def check_desktop_files(self):
        entry = os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop")
        metainfo = os.path.join(self.root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        checked = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        keys = desktop_keys(entry)
        self.assertEqual(keys["Name"], "Test Notes")
        self.assertEqual(keys["Exec"], f"/usr/bin/{APP_ID} %u")
        self.assertEqual(keys["Icon"], APP_ID)
        self.assertEqual(keys["StartupWMClass"], APP_ID)  # the window's WM_CLASS class
        self.assertEqual(keys["StartupNotify"], "true")
        with open(metainfo, encoding="utf-8") as f:
            text = f.read()
        for part in (f"<id>{APP_ID}</id>", "<name>Test Notes</name>", f'<release version="{VERSION}"',
                     f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>',
                     '<url type="homepage">http://127.0.0.1:47391/start</url>', "oars-1.1"):
            self.assertIn(part, text)
        for n in ICON_SIZES:
            self.assertEqual(png_size(os.path.join(self.root, f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png")),
                             (n, n))

    def check_install_with_prefix(self):
        destdir = os.path.join(self.work, "destdir")
        subprocess.run(["cmake", "--install", self.build, "--prefix", "/opt/test notes"],
                       env=dict(os.environ, DESTDIR=destdir), check=True, capture_output=True)
        installed = os.path.join(destdir, "opt/test notes")
        self.assertEqual(files_under(installed), {path[len("usr/"):] for path in FILES})
        keys = desktop_keys(os.path.join(installed, f"share/applications/{APP_ID}.desktop"))
        self.assertEqual(keys["Exec"], f'"/opt/test notes/bin/{APP_ID}" %u')

    def check_unpacked_program(self):
        away = self.build + ".away"
        os.rename(self.build, away)
        try:
            self.server.route("/start", page(PROBE + "<script>probe(window.__zorvane).then(r => report('probe', r))</script>"))
            program = os.path.join(self.root, "usr/bin", APP_ID)
            app = harness.App(self.display, program, self.home, None)
            self.apps.append(app)
            window = app.window()
            # The desktop matches this window to the entry by its class.
            wm_class = app.display.run("xprop", "-id", window, "WM_CLASS").stdout.split("=", 1)[1]
            entry = desktop_keys(os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop"))
            self.assertEqual(wm_class.strip().split(", ")[1], f'"{entry["StartupWMClass"]}"')
            self.assertEqual(self.wait_report("probe", timeout=30), ADMITTED)
            # The page process took the extension from the unpacked root.
            extension = os.path.join(self.root, f"usr/lib/{APP_ID}/webext/zorvane-webext.so")
            self.assertIn(extension, self.modules_of_children(app.process.pid))
            self.assertEqual(app.stop(), 0)
        finally:
            os.rename(away, self.build)

    @staticmethod
    def modules_of_children(pid):
        modules = set()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                if parent != pid:
                    continue
                with open(f"/proc/{entry}/maps") as f:
                    modules |= {line.split()[-1] for line in f if "zorvane-webext" in line}
            except (OSError, ValueError, IndexError):
                continue
        return modules


if __name__ == "__main__":
    unittest.main()
