"""Profiles in the real program: each keeps its own cookies and local storage through restarts,
runs beside the others as an instance of its own that only its own later starts hand over to,
shows its name in the window title, gets a launcher entry at its first start, and is removed
with --remove-profile (never while it runs)."""
import os
import subprocess
import unittest

import harness
from harness import ORIGIN, page, wait_until
from test_notifications import NOTIFY_ON_GO

IDENTIFIER = "com.kova.675437"
APPLICATION_ID = "com.kova._675437"

# What the page finds of an earlier visit, then its own mark: the `who` of its address.
STORE = page("""<script>
  const who = new URLSearchParams(location.search).get('who');
  const found = {who, cookie: document.cookie, stored: localStorage.getItem('who')};
  if (found.stored === null) {
    document.cookie = 'who=' + who + '; max-age=3600; path=/';
    localStorage.setItem('who', who);
  }
  report('store', found);
</script>""", head="<title>Store</title>")


class ProfilesTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/start", page("<p>start</p>"))
        self.server.route("/store", STORE)
        self.bus = self.session_bus()
        self.stores = 0

    def start(self, profile, who, hands_over=False):
        args = (["--profile", profile] if profile else []) + [f"{ORIGIN}/store?who={who}"]
        app = self.start_app(env=self.bus.env(), args=args)
        if not hands_over:  # else it has no window of its own
            app.window()
        return app

    def next_store(self):
        self.stores += 1
        return self.wait_report("store", count=self.stores)

    def launcher(self, profile):
        return os.path.join(self.home, ".local", "share", "applications", f"{APPLICATION_ID}.profile_{profile}.desktop")

    def folders(self, profile):
        name = f"{IDENTIFIER}.profile_{profile}" if profile else IDENTIFIER
        return [os.path.join(self.home, base, name) for base in (".config", ".local/share", ".cache")]

    def run_to_end(self, *args):
        run = self.start_app(env=self.bus.env(), args=args)
        return run.wait_exit(), run.stderr

    def test_profiles_keep_their_own_cookies_and_storage_and_instances(self):
        work = self.start("work", "work")
        self.assertEqual(self.next_store(), {"who": "work", "cookie": "", "stored": None})
        home = self.start("home", "home")
        self.assertEqual(self.next_store(), {"who": "home", "cookie": "", "stored": None})
        default = self.start(None, "default")
        self.assertEqual(self.next_store(), {"who": "default", "cookie": "", "stored": None})
        for app in (work, home, default):
            self.assertTrue(app.alive())
        # The title reaches the window manager after the page's script has run, so both are waited for.
        for app, title in ((work, "Store \u2014 work"), (default, "Store")):
            wait_until(lambda: self.display.run("xdotool", "getwindowname", app.window()).stdout.strip() == title,
                       message=f"the title {title!r}")

        # A second start of one profile hands over to that profile's instance only.
        again = self.start("home", "again", hands_over=True)
        self.assertEqual(again.wait_exit(), 0, again.stderr)
        self.assertEqual(self.next_store(), {"who": "again", "cookie": "who=home", "stored": "home"})

        # Each finds its own after its own restart.
        for app in (work, home, default):
            self.assertEqual(app.stop(), 0)
        for profile, who in (("work", "work"), ("home", "home"), (None, "default")):
            with self.subTest(profile):
                restarted = self.start(profile, "restart")
                self.assertEqual(self.next_store(), {"who": "restart", "cookie": f"who={who}", "stored": who})
                self.assertEqual(restarted.stop(), 0)

    def test_a_new_profile_gets_a_launcher_entry_that_remove_profile_takes_away_with_its_data(self):
        default = self.start(None, "default")
        self.next_store()
        work = self.start("work", "work")
        self.next_store()
        wait_until(lambda: os.path.exists(self.launcher("work")), message="the launcher entry")
        with open(self.launcher("work")) as f:
            entry = f.read().splitlines()
        self.assertIn("Name=Zorvane (work)", entry)
        self.assertIn(f"Exec={self.executable()} --profile work %u", entry)
        self.assertIn(f"Icon={APPLICATION_ID}", entry)
        checked = subprocess.run(["desktop-file-validate", self.launcher("work")], capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))
        self.assertFalse(os.path.exists(self.launcher("")))  # the default profile has the installed one

        status, stderr = self.run_to_end("--remove-profile", "work")
        self.assertEqual(status, 1)
        self.assertIn('The profile "work" is running', stderr)
        self.assertTrue(os.path.exists(self.launcher("work")))
        self.assertEqual(work.stop(), 0)
        self.assertTrue(all(os.path.isdir(folder) for folder in self.folders("work")[:2]))

        status, stderr = self.run_to_end("--remove-profile", "work")
        self.assertEqual((status, stderr), (0, ""))
        self.assertFalse(os.path.exists(self.launcher("work")))
        self.assertEqual([f for f in self.folders("work") if os.path.exists(f)], [])
        self.assertTrue(os.path.isdir(self.folders(None)[1]))  # the default profile's data stays
        self.assertTrue(default.alive())

        status, stderr = self.run_to_end("--remove-profile", "work")
        self.assertEqual(status, 1)
        self.assertIn('there is no profile "work"', stderr)

        # Started again, it is a new profile: a fresh store and a new launcher entry.
        self.start("work", "fresh")
        self.assertEqual(self.next_store(), {"who": "fresh", "cookie": "", "stored": None})
        wait_until(lambda: os.path.exists(self.launcher("work")), message="the launcher entry again")

    def test_notifications_name_the_profile(self):
        service = self.fake_notifications(self.bus)
        data = self.folders("work")[1]
        os.makedirs(data)
        with open(os.path.join(data, "site-permissions"), "w") as f:
            f.write(f"allow notifications {ORIGIN}\n")
        self.server.route("/go", "go", content_type="text/plain")
        self.server.route("/start", page(NOTIFY_ON_GO % "notify('t', {body: 'b'});"))
        app = self.start_app(env=self.bus.env(), args=["--profile", "work"])
        app.window()
        self.assertEqual(self.wait_report("permission"), "granted")
        call = service.wait_call("Notify", summary="t")
        self.assertEqual(call["app_name"], "Zorvane (work)")
        self.assertEqual(call["hints"].get("desktop-entry"), f"{APPLICATION_ID}.profile_work")


if __name__ == "__main__":
    unittest.main()
