"""The build's reader of shell.json refuses exactly the documents of the shared case table,
which the program's reader is tested with too (tests/unit/kova_config_test.cpp)."""
import json
import os
import sys
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "cmake"))

import shell_settings  # noqa: E402


class SharedCases(unittest.TestCase):
    def test_the_same_documents_as_the_program(self):
        with open(os.path.join(ROOT, "tests", "support", "shell_json_cases.json"), encoding="utf-8") as f:
            cases = json.load(f)
        for case in cases:
            with self.subTest(case["case"]):
                document = case["document"].encode("utf-8")
                if case["valid"]:
                    shell_settings.parse(document)
                else:
                    with self.assertRaises(shell_settings.SettingsError):
                        shell_settings.parse(document)

    def test_bytes_that_are_not_utf8(self):
        with self.assertRaises(shell_settings.SettingsError):
            shell_settings.parse(b'{"product_name":"\xff"}')

    def test_defaults_and_values(self):
        read = shell_settings.parse(b'{"remote_access":[{"domain":"a.org","windows":["kova"]}]}')
        self.assertEqual(read["remote_access"], [{"domain": "a.org", "windows": ["kova"], "shell_api": True}])
        self.assertEqual((read["icon_path"], read["dist_dir"], read["product_name"]),
                         ("png/icon_512.png", "../dist", None))


if __name__ == "__main__":
    unittest.main()
