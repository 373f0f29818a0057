"""scripts/new-app end to end: one command against a local site gives the settings folder and
the app's Debian package, carrying the site's icon, an injected style sheet and the converted
ad-blocking lists; the installed program applies both. It builds the whole program once."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from new_app_support import ROOT, Site, png, run_new_app

sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402  (the display the installed program is started on)

# The site's page: an ad request to another host (127.0.0.1 beside localhost) that EasyList
# blocks by its path alone (its line "/js/flyad.js"), and a report of the injected style.
PAGE = b"""<!doctype html><html><head><link rel="manifest" href="/m.json"><script>
addEventListener('load', () => fetch('/seen/' + getComputedStyle(document.body).backgroundColor.replace(/ /g, '')));
</script></head><body><script src="http://127.0.0.1:PORT/js/flyad.js"></script></body></html>"""

GREEN = (30, 160, 60)


class PackageTest(unittest.TestCase):
    def test_one_command_gives_the_settings_folder_and_the_package(self):
        files = {
            "/": ("text/html", b'<html><head><link rel="manifest" href="/m.json"></head></html>'),
            "/m.json": ("application/manifest+json",
                        json.dumps({"icons": [{"src": "/icon.png", "sizes": "256x256"}]}).encode()),
            "/icon.png": ("image/png", png(GREEN, 256)),
            "/js/flyad.js": ("text/javascript", b""),
        }
        with tempfile.TemporaryDirectory() as work, Site(files) as site:
            address = site.address.replace("127.0.0.1", "localhost")
            files["/app"] = ("text/html", PAGE.replace(b"PORT", str(site.server.server_address[1]).encode()))
            style = os.path.join(work, "look.css")
            with open(style, "w", encoding="utf-8") as f:
                f.write("body { background-color: rgb(1, 2, 3); }\n")
            result = run_new_app([address + "app", "--name", "Local Reader", "--inject", style, "--block-ads"], work,
                                 timeout=3300)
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

            self.check_installed_program(os.path.join(unpacked, "usr", "bin", identifier), site, work)

    def check_installed_program(self, program, site, work):
        display = harness.Display()
        self.addCleanup(display.close)
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = display.env({"HOME": home, "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        identifier = os.path.basename(program)
        filters = os.path.join(home, ".cache", identifier, "content-filters")

        def run(until):
            with open(os.path.join(work, "stderr"), "ab") as stderr:
                process = subprocess.Popen([program], env=env, cwd=home, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
            try:
                harness.wait_until(until, 300, message="the installed program")
            finally:
                process.terminate()
                process.wait(15)

        # The first start compiles the full lists; a slow machine may show the first page before
        # they are in place (the wait for them is bounded), so blocking is checked on the start
        # after, which takes them from the cache.
        run(lambda: any(p.startswith("/seen/") for p in site.requested) and os.path.isdir(filters)
            and any("content-blockers-" in name for name in os.listdir(filters)))
        first = len(site.requested)
        run(lambda: any(p.startswith("/seen/") for p in site.requested[first:]))
        self.assertIn("/seen/rgb(1,2,3)", site.requested[first:])
        self.assertNotIn("/js/flyad.js", site.requested[first:])

if __name__ == "__main__":
    unittest.main()
