"""The build's embedding step and kova.json's `inject` list: listed files are embedded in
order; a missing file, another extension, a path leaving the settings folder or text that is
not UTF-8 stops it with the file named; a value that is not a list of strings is skipped."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))


class InjectTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="zorvane-inject-")
        self.addCleanup(shutil.rmtree, self.work)
        self.settings = os.path.join(self.work, "settings")
        shutil.copytree(os.path.join(ROOT, "settings"), self.settings)
        with open(os.path.join(self.settings, "shell.json"), encoding="utf-8") as f:
            shell = json.load(f)
        shell["dist_dir"] = "dist"
        with open(os.path.join(self.settings, "shell.json"), "w", encoding="utf-8") as f:
            json.dump(shell, f)
        os.makedirs(os.path.join(self.settings, "dist"))
        for name, data in (("a.css", b"p{color:red}"), ("js/b.js", b"//b"), ("c.txt", b"c"), ("bad.js", b"\xff")):
            path = os.path.join(self.settings, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        with open(os.path.join(self.work, "outside.css"), "w") as f:
            f.write("p{}")
        os.symlink(os.path.join(self.work, "outside.css"), os.path.join(self.settings, "link.css"))

    def embed(self, inject):
        path = os.path.join(self.settings, "kova.json")
        with open(path, encoding="utf-8") as f:
            kova = json.load(f)
        kova["inject"] = inject
        with open(path, "w", encoding="utf-8") as f:
            json.dump(kova, f)
        out = os.path.join(self.work, "settings.cpp")
        result = subprocess.run([sys.executable, os.path.join(ROOT, "cmake", "embed.py"), self.settings,
                                 os.path.join(ROOT, "page-scripts"), out], capture_output=True, text=True)
        source = ""
        if result.returncode == 0:
            with open(out, encoding="utf-8") as f:
                source = f.read()
        return result, source

    def test_listed_files_in_order(self):
        result, source = self.embed(["js/b.js", "a.css"])
        self.assertEqual(result.returncode, 0, result.stderr)
        first = source.index('{"js/b.js", shell::InjectKind::Script')
        self.assertLess(first, source.index('{"a.css", shell::InjectKind::StyleSheet'))

    def test_other_values_are_skipped(self):
        for value in ("a.css", {"a": "a.css"}, ["a.css", 1], None, 7):
            with self.subTest(value=value):
                result, source = self.embed(value)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("InjectKind::", source)

    def test_bad_entries_stop_the_build_with_the_file_named(self):
        cases = [("missing.css", "no such file"), ("c.txt", "only .css and .js files"),
                 ("../outside.css", "outside the settings folder"), ("link.css", "outside the settings folder"),
                 (os.path.join(self.work, "outside.css"), "outside the settings folder"),
                 ("bad.js", "not UTF-8 text"), ("js", "only .css and .js files")]
        for entry, message in cases:
            with self.subTest(entry=entry):
                result, _ = self.embed(["a.css", entry])
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f'inject[1] "{entry}"', result.stderr)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
