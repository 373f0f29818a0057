"""The wrapped site's injected files (kova.json's inject), the user's user.css / user.js and the
content blockers (content-blockers.json), in the user_content test program."""
import os
import unittest
import urllib.parse

import harness
from harness import page

IDENTIFIER = "com.kova.675437"

# Reports what reached the frame once it has loaded; its name comes from the query. With
# frames=1 it holds a frame of its own site and one of another host.
PROBE = page(f"""<p class="probe">probe</p>
<script>
const params = new URLSearchParams(location.search);
if (params.get('frames') === '1') {{
  document.write('<iframe src="/probe?name=same-site"></iframe>' +
                 '<iframe src="{harness.OTHER_ORIGIN}/probe?name=other-host"></iframe>');
}}
window.addEventListener('load', () => {{
  const style = getComputedStyle(document.querySelector('.probe'));
  report(params.get('name'), {{
    color: style.color, background: style.backgroundColor,
    injected: document.documentElement.dataset.injected || ''}});
}});
</script>""")

# Reports the probe's background each time it changes, without loading again.
WATCH = page("""<p class="probe">probe</p>
<script>
let last = null;
setInterval(() => {
  const background = getComputedStyle(document.querySelector('.probe')).backgroundColor;
  if (background !== last) { last = background; report('background', background); }
}, 50);
</script>""")

USER_JS = """document.documentElement.dataset.injected = (document.documentElement.dataset.injected || '') + 'user,';
"""

WRAPPED = {"color": "rgb(10, 20, 30)", "background": "rgb(40, 50, 60)", "injected": "site,user,"}
UNTOUCHED = {"color": "rgb(0, 0, 0)", "background": "rgba(0, 0, 0, 0)", "injected": ""}


class UserContentTest(harness.AppTest):
    variant = "user_content"

    def config_file(self, name):
        folder = os.path.join(self.home, ".config", IDENTIFIER)
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name)

    def write_user_file(self, name, text):
        # As editors save: a new file renamed over the old one.
        path = self.config_file(name)
        with open(path + ".new", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path + ".new", path)

    def test_site_and_user_files_reach_the_wrapped_site_and_not_another_hosts_frame(self):
        self.write_user_file("user.css", ".probe { background-color: rgb(40, 50, 60); }\n")
        self.write_user_file("user.js", USER_JS)
        self.server.route("/probe", PROBE)
        self.server.route("/start", "", status=302, headers={"Location": "/probe?name=top&frames=1"})
        self.start_app()
        self.assertEqual(self.wait_report("same-site", timeout=20), WRAPPED)
        self.assertEqual(self.wait_report("top"), WRAPPED)
        self.assertEqual(self.wait_report("other-host"), UNTOUCHED)

    def test_the_default_program_injects_nothing(self):
        self.write_user_file("user.css", ".probe { background-color: rgb(40, 50, 60); }\n")
        self.server.route("/start", "", status=302, headers={"Location": "/probe?name=top"})
        self.server.route("/probe", PROBE)
        self.start_app(variant="default")
        self.assertEqual(self.wait_report("top", timeout=20),
                         {"color": "rgb(0, 0, 0)", "background": "rgb(40, 50, 60)", "injected": ""})

    def test_a_user_css_edit_shows_without_a_reload(self):
        self.write_user_file("user.css", ".probe { background-color: rgb(40, 50, 60); }\n")
        self.server.route("/start", WATCH)
        self.start_app()
        self.assertEqual(self.wait_report("background", timeout=20), "rgb(40, 50, 60)")
        self.write_user_file("user.css", ".probe { background-color: rgb(70, 80, 90); }\n")
        self.assertEqual(self.wait_report("background", count=2), "rgb(70, 80, 90)")
        os.remove(self.config_file("user.css"))
        self.assertEqual(self.wait_report("background", count=3), "rgba(0, 0, 0, 0)")
        starts = [r for r in self.server.requests if urllib.parse.urlsplit(r["path"]).path == "/start"]
        self.assertEqual(len(starts), 1)

    def test_bad_user_files_are_ignored_and_do_not_block_start(self):
        os.mkfifo(self.config_file("user.css"))
        os.mkdir(self.config_file("user.js"))
        self.server.route("/probe", PROBE)
        self.server.route("/start", "", status=302, headers={"Location": "/probe?name=top"})
        app = self.start_app()
        self.assertEqual(self.wait_report("top", timeout=20), {**WRAPPED, "background": "rgba(0, 0, 0, 0)",
                                                               "injected": "site,"})
        for name in ("user.css", "user.js"):
            self.assertEqual(app.stderr.count(f"{name} is ignored"), 1, app.stderr)

    def test_content_blockers_block_and_hide_from_the_first_page_and_compile_once_for_all_profiles(self):
        self.server.route("/start", page("""<div class="hidden-by-blocker">ad</div>
<img src="/blocked/pixel.png"><script src="/blocked/tracker.js"></script><img id="kept" src="/allowed/pixel.png">
<script>
window.addEventListener('load', () => report('loaded', {
  hidden: getComputedStyle(document.querySelector('.hidden-by-blocker')).display,
  kept: document.getElementById('kept').complete}));
</script>"""))
        self.server.route("/allowed/pixel.png", b"", content_type="image/png")
        cache = os.path.join(self.home, ".cache", IDENTIFIER, "content-filters")
        # The third start is a new profile's: it shares the compiled copy.
        for run, args in ((1, ()), (2, ()), (3, ("--profile", "work"))):
            with self.subTest(run=run):
                app = self.start_app(env={"ZORVANE_DEBUG": "user-content"}, args=args)
                self.assertEqual(self.wait_report("loaded", timeout=30, count=run), {"hidden": "none", "kept": True})
                self.server.wait_request("/allowed/pixel.png")
                blocked = [r["path"] for r in self.server.requests if r["path"].startswith("/blocked/")]
                self.assertEqual(blocked, [])
                app.stop()
                log = app.stderr
                self.assertEqual("content blockers compiled" in log, run == 1, log)
                self.assertEqual("taken from the cache" in log, run > 1, log)
                self.assertEqual(len(os.listdir(cache)), 1, os.listdir(cache))


if __name__ == "__main__":
    unittest.main()
