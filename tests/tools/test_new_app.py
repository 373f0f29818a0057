"""scripts/new-app without the package step: the settings folder it writes, the icon it
picks, and the input it refuses."""
import ctypes
import ctypes.util
import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from new_app_support import NEW_APP, ROOT, Site, closed_port_address, ico, png, run_new_app, svg

sys.path.insert(0, os.path.join(ROOT, "cmake"))
import app_files  # noqa: E402  (the package's names, from the build's own tool)

BLUE, GREEN, RED, YELLOW, ORANGE, TEAL, PURPLE, GREY = (
    (20, 40, 200), (30, 160, 60), (210, 30, 30), (230, 210, 20), (240, 130, 10), (10, 140, 150),
    (120, 40, 160), (128, 128, 128))


def load_tool():
    loader = importlib.machinery.SourceFileLoader("new_app", NEW_APP)
    spec = importlib.util.spec_from_loader("new_app", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def page(head):
    return ("text/html; charset=utf-8", f"<!doctype html><html><head>{head}</head><body>hi</body></html>".encode())


def close_to(pixel, colour, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel[:3], colour)) and pixel[3] == 255


class WorkFolder(unittest.TestCase):
    def setUp(self):
        temp = tempfile.TemporaryDirectory()
        self.addCleanup(temp.cleanup)
        self.work = temp.name

    def make_app(self, address, *extra, name="Test App", timeout=120):
        out = os.path.join(self.work, "app")
        result = run_new_app([address, "--name", name, "--out", out, "--settings-only", *extra], self.work, timeout)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, f"Settings folder: {out}\n")
        return out

    def icon(self, folder):
        with Image.open(os.path.join(folder, "png", "icon_512.png")) as image:
            self.assertEqual(image.format, "PNG")
            self.assertEqual(image.size, (512, 512))
            return image.convert("RGBA")


class SiteIconTest(WorkFolder):
    """The icon comes from the manifest, then apple-touch-icon, then the favicon; within the
    first kind that gives an image the largest wins (a larger icon of a later kind does not);
    PNG, ICO and SVG end as 512 px squares."""

    def test_icon_sources(self):
        sites = {
            "manifest icons: the largest for any use, resolved against the manifest": ({
                "/": page('<link rel="manifest" href="/static/app.webmanifest">'
                          '<link rel="apple-touch-icon" href="/touch.png">'
                          '<link rel="icon" href="/favicon.ico">'),
                "/static/app.webmanifest": ("application/manifest+json", json.dumps({"icons": [
                    {"src": "i/96.png", "sizes": "96x96", "type": "image/png"},
                    {"src": "i/192.png", "sizes": "192x192", "type": "image/png"},
                    {"src": "i/mask.png", "sizes": "1024x1024", "purpose": "maskable"},
                    {"src": "i/missing.png", "sizes": "2048x2048"}]}).encode()),
                "/static/i/96.png": ("image/png", png(BLUE, 96)),
                "/static/i/192.png": ("image/png", png(GREEN, 192)),
                "/static/i/mask.png": ("image/png", png(RED, 1024)),
                "/touch.png": ("image/png", png(YELLOW, 180)),
                "/favicon.ico": ("image/x-icon", ico([(256, GREY)])),
            }, GREEN),
            "a broken manifest falls back to the apple-touch-icon": ({
                "/": page('<link rel="manifest" href="/missing.json">'
                          '<link rel="icon" sizes="256x256" href="/fav.png">'
                          '<link rel="apple-touch-icon" href="/touch.png">'),
                "/touch.png": ("image/png", png(ORANGE, 180)),
                "/fav.png": ("image/png", png(RED, 256)),
            }, ORANGE),
            "only /favicon.ico: its largest entry": ({
                "/": page("<title>plain</title>"),
                "/favicon.ico": ("image/x-icon", ico([(16, RED), (64, TEAL), (32, BLUE)])),
            }, TEAL),
            "an SVG icon link, not square": ({
                "/": page('<base href="/assets/"><link rel="icon" type="image/svg+xml" href="logo.svg">'),
                "/assets/logo.svg": ("image/svg+xml", svg(PURPLE, 200, 100)),
            }, PURPLE),
        }
        for n, (label, (files, colour)) in enumerate(sites.items()):
            with self.subTest(label), Site(files) as site:
                folder = self.make_app(site.address)
                icon = self.icon(folder)
                self.assertTrue(close_to(icon.getpixel((256, 256)), colour), icon.getpixel((256, 256)))
                os.rename(folder, os.path.join(self.work, f"site{n}"))
        self.assertEqual(icon.getpixel((256, 20))[3], 0, "the wide SVG is centred on transparency")

    def test_monogram_when_the_site_offers_no_icon_or_cannot_be_reached(self):
        with Site({"/": page("<title>nothing</title>")}) as site:
            folders = [self.make_app(site.address, name="zebra Works")]
            self.assertIn("/favicon.ico", site.requested)
        os.rename(folders[0], os.path.join(self.work, "first"))
        folders[0] = os.path.join(self.work, "first")
        folders.append(self.make_app(closed_port_address(), name="Zebra"))
        icons = [self.icon(folder) for folder in folders]
        for icon in icons:
            self.assertEqual(icon.getpixel((0, 0))[3], 0, "rounded corners")
            background = icon.getpixel((30, 256))
            self.assertEqual(background[3], 255)
            self.assertGreater(max(background[:3]) - min(background[:3]), 60, "a colour, not grey")
            letter = [icon.getpixel((x, y)) for x in range(150, 362, 4) for y in range(150, 362, 4)]
            self.assertTrue(any(close_to(p, (255, 255, 255), 0) for p in letter), "a white letter")
        # The same host gives the same colour, and the letter is the name's first, upper-cased.
        self.assertEqual(icons[0].getpixel((30, 256)), icons[1].getpixel((30, 256)))
        self.assertEqual(list(icons[0].getdata()), list(icons[1].getdata()))

    def test_given_icon_wins_and_the_site_is_not_asked(self):
        icon_file = os.path.join(self.work, "logo.jpg")
        Image.new("RGB", (300, 200), ORANGE).save(icon_file, format="JPEG", quality=95)
        with Site({"/": page('<link rel="icon" href="/fav.png">'), "/fav.png": ("image/png", png(RED, 64))}) as site:
            folder = self.make_app(site.address, "--icon", icon_file)
            self.assertEqual(site.requested, [])
        icon = self.icon(folder)
        self.assertTrue(close_to(icon.getpixel((256, 256)), ORANGE), icon.getpixel((256, 256)))
        self.assertEqual(icon.getpixel((256, 30))[3], 0, "padded to a square")


class SettingsFolderTest(WorkFolder):
    def test_values_from_the_address_name_and_defaults(self):
        defaults = {name: read_json(os.path.join(ROOT, "settings", name))
                    for name in ("kova.json", "shell.json")}
        address = closed_port_address() + "start?x=1"
        os.mkdir(os.path.join(self.work, "app"))  # an existing empty folder is filled
        folder = self.make_app(address, name="  Café Reader ")

        kova = read_json(os.path.join(folder, "kova.json"))
        self.assertEqual(kova["windows"][0]["url"], address)
        self.assertEqual(kova["windows"][0]["url_type"], "web")
        # The engine's own user agent: empty for every system.
        self.assertEqual(kova["user_agent"], {"macos": "", "linux": "", "windows": ""})
        self.assertEqual(kova["windows"][0]["width"], defaults["kova.json"]["windows"][0]["width"])

        shell = read_json(os.path.join(folder, "shell.json"))
        self.assertEqual(shell["product_name"], "Café Reader")
        port = address.split(":")[2].split("/")[0]
        self.assertEqual(shell["identifier"], f"local.ip_127_0_0_1.port_{port}")
        self.assertEqual(shell["remote_access"][0]["domain"], "127.0.0.1")
        self.assertEqual(shell["version"], defaults["shell.json"]["version"])
        self.assertEqual(shell["tray_icon"]["path"], "png/icon_512.png")

        hosts = read_json(os.path.join(folder, "page-hosts.json"))
        self.assertEqual(hosts, {"external_download_hosts": [], "external_target_hosts": []})

        # The folder carries its asset bundle: the build's embedding step finds it inside.
        bundle = subprocess.run([sys.executable, os.path.join(ROOT, "cmake", "embed.py"), "--dist-dir", folder],
                                capture_output=True, text=True, check=True).stdout.strip()
        self.assertEqual(bundle, os.path.join(folder, "dist"))
        self.assertEqual(os.listdir(bundle), ["index.html"])
        with open(os.path.join(ROOT, "dist", "index.html"), "rb") as original, \
                open(os.path.join(bundle, "index.html"), "rb") as copy:
            self.assertEqual(original.read(), copy.read())
        self.assertEqual(sorted(os.listdir(self.work)), ["app"], "no temporary folder left")

    def test_given_user_agent_is_written_for_every_system(self):
        agent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15"
        folder = self.make_app(closed_port_address(), "--user-agent", agent)
        kova = read_json(os.path.join(folder, "kova.json"))
        self.assertEqual(kova["user_agent"], {"macos": agent, "linux": agent, "windows": agent})

    def test_given_identifier_and_default_folder_name(self):
        with Site({"/": page("")}) as site:
            host_address = site.address.replace("127.0.0.1", "localhost")
            port = host_address.split(":")[2].split("/")[0]
            for args, folder_name in (([], f"localhost.app.port_{port}"),
                                      (["--identifier", "org.Example.Reader"], "org.Example.Reader")):
                with self.subTest(args):
                    result = run_new_app([host_address, "--name", "R", "--settings-only", *args], self.work)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    folder = os.path.join(self.work, folder_name)
                    self.assertEqual(result.stdout, f"Settings folder: {folder}\n")
                    shell = read_json(os.path.join(folder, "shell.json"))
                    self.assertEqual(shell["identifier"], folder_name)
                    self.assertEqual(shell["remote_access"][0]["domain"], "localhost")


class UserContentTest(WorkFolder):
    def test_injected_files_and_ad_blocking(self):
        sources = []
        for folder, name, text in (("a", "site.css", "p { color: red }\n"), ("b", "site.css", "p { color: blue }\n"),
                                   ("a", "keys.JS", "// keys\n")):
            os.makedirs(os.path.join(self.work, folder), exist_ok=True)
            sources.append(os.path.join(self.work, folder, name))
            with open(sources[-1], "w", encoding="utf-8") as f:
                f.write(text)
        args = [arg for source in sources for arg in ("--inject", source)]
        folder = self.make_app("https://app.example.net/start", "--icon", os.path.join(ROOT, "settings", "png",
                                                                                     "icon_512.png"),
                               *args, "--block-ads", timeout=1800)  # converting the lists: seconds of CPU
        kova = read_json(os.path.join(folder, "kova.json"))
        self.assertEqual(kova["inject"], ["inject/site.css", "inject/site-2.css", "inject/keys.JS"])
        for path, source in zip(kova["inject"], sources):
            with open(os.path.join(folder, path), encoding="utf-8") as copy, open(source, encoding="utf-8") as f:
                self.assertEqual(copy.read(), f.read())

        rules = read_json(os.path.join(folder, "content-blockers.json"))
        self.assertGreater(len(rules), 10000)
        self.assertLess(len(rules), 150000)  # the engine's limit for one list
        self.assertIn({"trigger": {"url-filter": r"^[a-z][a-z0-9.+-]*://app\.example\.net[/:]",
                                   "load-type": ["first-party"]}, "action": {"type": "ignore-previous-rules"}}, rules)
        self.assertIn("css-display-none", {rule["action"]["type"] for rule in rules})

        # The build's embedding step takes the folder as it is.
        out = os.path.join(self.work, "settings.cpp")
        embedded = subprocess.run([sys.executable, os.path.join(ROOT, "cmake", "embed.py"), folder,
                                   os.path.join(ROOT, "page-scripts"), out], capture_output=True, text=True)
        self.assertEqual(embedded.returncode, 0, embedded.stderr)
        with open(out, encoding="utf-8") as f:
            source = f.read()
        for path in kova["inject"]:
            self.assertIn(json.dumps(path), source)
        self.assertIn('"content-blockers-', source)


class BadInputTest(WorkFolder):
    def test_each_bad_input_is_refused_with_one_line_and_leaves_nothing(self):
        address = closed_port_address()
        text_file = os.path.join(self.work, "notes.txt")
        with open(text_file, "w") as f:
            f.write("not an image\n")
        cut_png = os.path.join(self.work, "cut.png")
        with open(cut_png, "wb") as f:
            f.write(png(RED, 64)[:60])
        bad_svg = os.path.join(self.work, "bad.svg")
        with open(bad_svg, "w") as f:
            f.write("<svg xmlns='http://www.w3.org/2000/svg'><rect")
        fifo = os.path.join(self.work, "pipe.css")
        os.mkfifo(fifo)
        latin1_js = os.path.join(self.work, "latin1.js")
        with open(latin1_js, "wb") as f:
            f.write(b"// caf\xe9\n")
        full = os.path.join(self.work, "full")
        os.mkdir(full)
        with open(os.path.join(full, "keep.txt"), "w") as f:
            f.write("mine")
        cases = [
            (["ftp://example.com/", "--name", "A"], "is not an http or https address"),
            (["example.com", "--name", "A"], "is not an http or https address"),
            (["https://", "--name", "A"], "has no host"),
            (["http:///path", "--name", "A"], "has no host"),
            (["https://exa mple.com/", "--name", "A"], "has no valid host"),
            (["https://example.com:99999/", "--name", "A"], "is not valid"),
            (["https://user:secret@example.com/", "--name", "A"], "user name or password"),
            ([address, "--name", ""], "the name is empty"),
            ([address, "--name", "   "], "the name is empty"),
            ([address, "--name", "Bad\x07Bell"], "holds control characters"),
            ([address, "--name", "Two\nLines"], "holds control characters"),
            ([address, "--name", "A/B"], "cannot name a folder"),
            ([address, "--name", ".."], "cannot name a folder"),
            ([address], "the following arguments are required: --name"),
            ([address, "--name", "A", "--identifier", "1st.example"], "is not a valid application id"),
            ([address, "--name", "A", "--identifier", "single"], "is not a valid application id"),
            ([address, "--name", "A", "--icon", os.path.join(self.work, "missing.png")], "cannot read the icon"),
            ([address, "--name", "A", "--icon", self.work], "cannot read the icon"),
            ([address, "--name", "A", "--icon", text_file], "is not an image"),
            ([address, "--name", "A", "--icon", cut_png], "is not an image"),
            ([address, "--name", "A", "--icon", bad_svg], "is not an image"),
            ([address, "--name", "A", "--out", full], "exists and is not empty"),
            ([address, "--name", "A", "--user-agent", "X/1\r\nCookie: a=b"], "holds control characters"),
            ([address, "--name", "A", "--out", text_file], "exists and is not a folder"),
            ([address, "--name", "A", "--out", os.path.join(self.work, "no", "such")], "does not exist"),
            ([address, "--name", "A", "--inject", text_file], "only .css and .js files can be injected"),
            ([address, "--name", "A", "--inject", os.path.join(self.work, "missing.css")], "no such file"),
            ([address, "--name", "A", "--inject", fifo], "not a regular file"),
            ([address, "--name", "A", "--inject", latin1_js], "not UTF-8 text"),
        ]
        before = sorted(os.listdir(self.work))
        for args, message in cases:
            with self.subTest(args=args):
                if "--out" not in args:
                    args = args + ["--out", os.path.join(self.work, "app")]
                result = run_new_app(args + ["--settings-only"], self.work)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                lines = result.stderr.splitlines()
                self.assertEqual(len(lines), 1, result.stderr)
                self.assertTrue(lines[0].startswith("new-app: "), lines[0])
                self.assertIn(message, lines[0])
                self.assertEqual(sorted(os.listdir(self.work)), before)
        self.assertEqual(os.listdir(full), ["keep.txt"])


class IdentifierTest(unittest.TestCase):
    def test_derived_identifiers_are_valid_application_ids_and_package_names(self):
        tool = load_tool()
        gio = ctypes.CDLL(ctypes.util.find_library("gio-2.0"))
        gio.g_application_id_is_valid.argtypes = [ctypes.c_char_p]
        glib_accepts = lambda text: bool(gio.g_application_id_is_valid(text.encode()))
        # address -> (identifier, package name)
        derived = {
            "https://app.example.com/": ("com.example.app", "com.example.app"),
            "https://Example.COM/": ("com.example", "com.example"),
            "https://my-site.example.co.uk/": ("uk.co.example.my_site", "uk.co.example.my-site"),
            "https://7zip.org/": ("org._7zip", "org.-7zip"),
            "https://a.b-2.3com.net/": ("net._3com.b_2.a", "net.-3com.b-2.a"),
            "http://localhost/": ("localhost.app", "localhost.app"),
            "https://xn--bcher-kva.example/": ("example.xn__bcher_kva", "example.xn-bcher-kva"),
            # Two services of one machine are two apps; a scheme's own port changes nothing.
            "http://nas.local:5000/": ("local.nas.port_5000", "local.nas.port-5000"),
            "http://nas.local:8123/": ("local.nas.port_8123", "local.nas.port-8123"),
            "http://nas.local:80/": ("local.nas", "local.nas"),
            "https://nas.local:443/x": ("local.nas", "local.nas"),
            "https://nas.local:80/": ("local.nas.port_80", "local.nas.port-80"),
            # An address host is one readable element under a fixed prefix.
            "http://192.168.1.10/": ("local.ip_192_168_1_10", "local.ip-192-168-1-10"),
            "http://127.0.0.1:47391/": ("local.ip_127_0_0_1.port_47391", "local.ip-127-0-0-1.port-47391"),
            "http://[::1]/": ("local.ip6_0_0_0_0_0_0_0_1", "local.ip6-0-0-0-0-0-0-0-1"),
            "https://[2001:DB8::a]:8443/": ("local.ip6_2001_db8_0_0_0_0_0_a.port_8443",
                                            "local.ip6-2001-db8-0-0-0-0-0-a.port-8443"),
        }
        for address, (identifier, package) in derived.items():
            with self.subTest(address):
                self.assertEqual(tool.identifier_from_address(*tool.parse_address(address)), identifier)
                self.assertTrue(glib_accepts(identifier))
                self.assertEqual(app_files.application_id(identifier), identifier)
                self.assertEqual(app_files.package_name(identifier), package)
        for text in ["com.example.app", "org.my-app.Mail", "_a.b", "a", "", ".a.b", "a..b", "1a.b",
                     "a.1b", "a.b.", "com.exa mple", "com.exämple", "a." + "b" * 254, "a." + "b" * 253]:
            with self.subTest(text):
                self.assertEqual(tool.is_valid_application_id(text), glib_accepts(text))

    def test_host_is_taken_as_the_page_reports_it(self):
        tool = load_tool()
        for address, host in [("https://Bücher.Example/x", "xn--bcher-kva.example"),
                              ("http://[::1]:8080/", "::1"), ("https://example.com.:443/", "example.com")]:
            with self.subTest(address):
                self.assertEqual(tool.parse_address(address), (address, host))


if __name__ == "__main__":
    unittest.main()
