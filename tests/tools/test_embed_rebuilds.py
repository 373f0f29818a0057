"""The embedded asset bundle is a real build dependency: adding, changing or removing one of
its files regenerates the program's settings source on the next build, with no CMake run by
hand. Only the embedding step is built (embed_project/)."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


class BundleRebuilds(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zorvane-embed-")
        self.addCleanup(shutil.rmtree, self.work)
        self.settings = os.path.join(self.work, "my settings")  # a space, as a user's folder may have
        shutil.copytree(os.path.join(ROOT, "settings"), self.settings)
        self.dist = os.path.join(self.work, "dist")
        os.mkdir(self.dist)
        self.write("index.html", "<p>first</p>")
        self.build_dir = os.path.join(self.work, "build")
        subprocess.run(["cmake", "-S", os.path.join(HERE, "embed_project"), "-B", self.build_dir, "-G", "Ninja",
                        f"-DZORVANE_SETTINGS_DIR={self.settings}"], check=True, capture_output=True)
        self.source = os.path.join(self.build_dir, "settings.cpp")

    def write(self, name, text):
        path = os.path.join(self.dist, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def build(self):
        result = subprocess.run(["ninja", "-C", self.build_dir], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(self.source, encoding="utf-8") as f:
            return f.read(), result.stdout

    def assert_has(self, text, source, present=True):
        # The generated source is large: a failure names only what was looked for.
        self.assertEqual(text in source, present, f"{text!r} {'missing from' if present else 'still in'} the source")

    def test_adding_changing_and_removing_files(self):
        first, _ = self.build()
        self.assert_has('"/index.html"', first)
        _, output = self.build()
        self.assertIn("no work to do", output)

        self.write("sub/new page.html", "<p>new</p>")
        added, _ = self.build()
        self.assert_has('"/sub/new page.html"', added)

        self.write("index.html", "<p>second, longer</p>")
        changed, _ = self.build()
        self.assertTrue(changed != added, "a changed file left the source as it was")
        self.assert_has('"/sub/new page.html"', changed)

        os.remove(os.path.join(self.dist, "sub", "new page.html"))
        removed, _ = self.build()
        self.assert_has("new page.html", removed, present=False)
        self.assert_has('"/index.html"', removed)

        with open(os.path.join(self.settings, "page-hosts.json"), "w", encoding="utf-8") as f:
            f.write('{"external_download_hosts": ["files.example.org"], "external_target_hosts": []}\n')
        hosts_changed, _ = self.build()
        self.assertTrue(hosts_changed != removed, "a changed settings document left the source as it was")


if __name__ == "__main__":
    unittest.main()
