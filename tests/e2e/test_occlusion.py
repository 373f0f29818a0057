"""A window covered entirely by another one hides its page as a minimised one does, and shows
it again as soon as any part of it is uncovered; the page keeps the keyboard focus."""
import subprocess

import harness
from harness import page, wait_until

PAGE = page("""<input id="field" autofocus>
<script>
report('loaded', document.visibilityState);
document.addEventListener('visibilitychange', () => report('visibility', document.visibilityState));
document.getElementById('field').addEventListener('input', (e) => report('typed', e.target.value));
</script>""")


class OcclusionTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/start", PAGE)

    def cover(self):
        """A window over the whole screen, raised above ours."""
        cover = subprocess.Popen(["xmessage", "-title", "zorvane-cover", "-geometry", "1600x1000+0+0", "cover"],
                                 env=self.display.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(cover.wait)
        self.addCleanup(cover.terminate)
        return wait_until(lambda: self.display.run("xdotool", "search", "--onlyvisible", "--name", "^zorvane-cover$",
                                                   check=False).stdout.split(), 15, message="the cover")[-1]

    def visibility_reports(self):
        return list(self.server.reports.get("visibility", []))

    def wait_visibility(self, state, count):
        self.assertEqual(self.wait_report("visibility", count=count), state, self.visibility_reports())

    def test_a_covered_window_hides_its_page_until_a_part_shows(self):
        app = self.start_app()
        window = app.window()
        self.assertEqual(self.wait_report("loaded"), "visible")
        app.focus()

        cover = self.cover()
        self.wait_visibility("hidden", 1)
        # Moved so that a strip of our window shows: visible again at once.
        x, y, width, height = app.geometry()
        self.display.run("xdotool", "windowmove", "--sync", cover, str(x + width - 40), "0")
        self.wait_visibility("visible", 2)
        self.display.run("xdotool", "windowmove", "--sync", cover, "0", "0")
        self.wait_visibility("hidden", 3)
        # Raised above the cover: visible, and typing still reaches the page's field.
        self.display.run("xdotool", "windowactivate", "--sync", window)
        self.wait_visibility("visible", 4)
        app.type("ab")
        wait_until(lambda: "ab" in self.reports("typed"), message="the typed text")
        self.assertEqual(self.visibility_reports(), ["hidden", "visible", "hidden", "visible"])
