"""scripts/new-app end to end: one command against a local site gives the settings folder and
the app's Debian package, carrying the site's icon. It builds the whole program once."""
import json
import os
import subprocess
import tempfile
import unittest

from PIL import Image

from new_app_support import Site, png, run_new_app

GREEN = (30, 160, 60)


class PackageTest(unittest.TestCase):
    def test_one_command_gives_the_settings_folder_and_the_package(self):
        files = {
            "/": ("text/html", b'<html><head><link rel="manifest" href="/m.json"></head></html>'),
            "/m.json": ("application/manifest+json",
                        json.dumps({"icons": [{"src": "/icon.png", "sizes": "256x256"}]}).encode()),
            "/icon.png": ("image/png", png(GREEN, 256)),
        }
        with tempfile.TemporaryDirectory() as work, Site(files) as site:
            address = site.address.replace("127.0.0.1", "localhost")
            result = run_new_app([address, "--name", "Local Reader"], work, timeout=3300)
            self.assertEqual(result.returncode, 0, result.stderr[-4000:])
            # The site's own port is part of the identifier: localhost.app.port_<N>.
            port = address.split(":")[2].split("/")[0]
            identifier, package = f"localhost.app.port_{port}", f"localhost.app.port-{port}"
            folder = os.path.join(work, identifier)
            lines = result.stdout.splitlines()
            self.assertEqual(lines[0], f"Settings folder: {folder}")
            self.assertTrue(lines[-1].startswith("Package: "), result.stdout)
            deb = lines[-1][len("Package: "):]
            self.assertTrue(os.path.isabs(deb) and deb.endswith(".deb") and os.path.isfile(deb), deb)

            fields = subprocess.run(["dpkg-deb", "--field", deb, "Package", "Version", "Description"],
                                    capture_output=True, text=True, check=True).stdout
            self.assertIn(f"Package: {package}\nVersion: 1.0.0\n", fields)
            self.assertIn("Local Reader opens localhost", fields)
            unpacked = os.path.join(work, "unpacked")
            subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
            installed = [os.path.relpath(os.path.join(where, n), unpacked)
                         for where, _, names in os.walk(unpacked) for n in names]
            desktop_files = [f for f in installed if f.endswith(".desktop")]
            self.assertEqual([os.path.basename(f) for f in desktop_files], [f"{identifier}.desktop"])
            with open(os.path.join(unpacked, desktop_files[0]), encoding="utf-8") as f:
                self.assertIn("Name=Local Reader\n", f.read())
            icons = [f for f in installed if f.endswith(f"/hicolor/512x512/apps/{identifier}.png")]
            self.assertEqual(len(icons), 1, installed)
            icon_path = os.path.join(unpacked, icons[0])
            with Image.open(icon_path) as icon:
                self.assertEqual(icon.size, (512, 512))
                pixel = icon.convert("RGBA").getpixel((256, 256))
                self.assertTrue(all(abs(a - b) <= 12 for a, b in zip(pixel, GREEN)), pixel)


if __name__ == "__main__":
    unittest.main()
