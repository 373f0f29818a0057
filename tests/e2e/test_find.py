"""Find in page: Ctrl+F opens the find bar, typing finds case-insensitively, Enter / Shift+Enter
and Ctrl+G / Ctrl+Shift+G move between the matches with wrapping, Esc closes the bar and the
keyboard is the page's again. Real key presses; the page reports where its selection is (the
find bar selects the match it lands on) and every key it receives."""
import harness
from harness import page, wait_until

# Four matches of "alpha" in any case, each in its own element, and near misses.
FIND_PAGE = page("""
<p>Start <span id="m1">alpha</span> one, al pha, <span id="m2">Alpha</span> two.</p>
<p style="margin-top: 1500px">Far down: <span id="m3">ALPHA</span> three.</p>
<p><span id="m4">aLpHa</span> four, and alp.</p>
<script>
  let changes = 0;
  document.addEventListener('selectionchange', () => {
    const s = getSelection();
    const at = s.rangeCount ? s.getRangeAt(0).startContainer.parentElement : null;
    report('selection', {id: at ? at.id : '', text: s.toString(), seq: ++changes});
  });
  document.addEventListener('keydown', e => report('keydown', {key: e.key, ctrl: e.ctrlKey}));
  window.addEventListener('blur', () => report('blur', true));
  window.addEventListener('load', () => report('ready', true));
</script>""")

# A web app with a find of its own: it takes Ctrl+F, and the window's find bar stays closed.
OWN_FIND_PAGE = page("""<p>alpha</p><script>
  document.addEventListener('keydown', e => {
    if (e.ctrlKey && e.key === 'f') { e.preventDefault(); report('own find', true); return; }
    report('keydown', {key: e.key, ctrl: e.ctrlKey});
  });
  window.addEventListener('blur', () => report('blur', true));
  window.addEventListener('load', () => report('ready', true));
</script>""")


class FindTestBase(harness.AppTest):
    def start(self, start_page=FIND_PAGE):
        return self.start_ready(start_page)

    def selection(self):
        # The latest by the page's count: reports are requests of their own and may overtake.
        return max(self.reports("selection"), key=lambda s: s["seq"], default={"id": "", "text": ""})

    def wait_selection(self, element_id, text="alpha"):
        def there():
            latest = self.selection()
            return latest["id"] == element_id and latest["text"].lower() == text
        wait_until(there, message=f"the selection on #{element_id}", details=lambda: f"have {self.selection()}")

    def open_bar(self, app):
        # The page sees Ctrl+F first; the bar has the keyboard once the page has lost it.
        blurred = len(self.reports("blur"))
        app.key("ctrl+f")
        self.wait_report("blur", count=blurred + 1)

    def wait_key(self, key, after=0):
        wait_until(lambda: any(k["key"] == key for k in self.reports("keydown")[after:]), message=f"key {key} in the page")

    def find_and_walk(self):
        app = self.start()
        self.open_bar(app)
        app.type("alpha")
        self.wait_selection("m1")
        # The page saw Ctrl+F and left it; the typing went to the bar.
        # (Reports may arrive out of order: each is a request of its own.)
        self.assertEqual(sorted(k["key"] for k in self.reports("keydown")), ["Control", "f"])
        steps = [("Return", "m2"), ("Return", "m3"), ("Return", "m4"), ("Return", "m1"),  # wraps forward
                 ("shift+Return", "m4"),  # and backward
                 ("shift+Return", "m3"), ("ctrl+g", "m4"), ("ctrl+shift+g", "m3"), ("ctrl+shift+g", "m2")]
        for key, expected in steps:
            with self.subTest(key=key, expected=expected):
                app.key(key)
                self.wait_selection(expected)
        app.key("Escape")
        # The keyboard is the page's again, and the found text stays selected there.
        keys_before = len(self.reports("keydown"))
        app.key("x")
        self.wait_key("x", keys_before)
        self.assertEqual(self.selection()["id"], "m2")
        return app


class FindWithoutMenuTest(FindTestBase):
    variant = "default"

    def test_find_bar_finds_moves_wraps_and_closes(self):
        app = self.find_and_walk()
        # Opened again, the bar searches its kept text anew from the first match.
        self.open_bar(app)
        self.wait_selection("m1")
        app.key("ctrl+g")
        self.wait_selection("m2")
        app.key("Escape")
        # Its text is selected, though the page's found match takes the primary selection:
        # typing replaces it.
        self.open_bar(app)
        self.wait_selection("m1")
        app.type("ha")
        self.wait_selection("m1", "ha")
        app.key("Escape")

    def test_typing_on_stays_on_the_first_match_and_no_match_moves_nothing(self):
        app = self.start()
        self.open_bar(app)
        app.type("al")
        self.wait_selection("m1", "al")
        app.type("pha")
        self.wait_selection("m1")
        app.key("ctrl+a")
        app.type("alphabet")
        app.key("Return", "Return")
        app.key("Escape")
        keys_before = len(self.reports("keydown"))
        app.key("y")
        self.wait_key("y", keys_before)
        # Searching for a text anew starts from the top: the old match is let go, and
        # nothing is found.
        wait_until(lambda: self.selection()["text"] == "", message="the old match let go",
                   details=lambda: f"have {self.selection()}")

    def test_a_page_with_its_own_find_keeps_ctrl_f(self):
        app = self.start(OWN_FIND_PAGE)
        app.key("ctrl+f")
        self.wait_report("own find")
        app.type("q")
        self.wait_key("q")
        # Ctrl+G, which the page leaves alone, still opens the bar.
        app.key("ctrl+g")
        self.wait_report("blur")
        keys_before = len(self.reports("keydown"))
        app.type("z")
        app.key("Escape")
        app.type("w")
        self.wait_key("w", keys_before)
        self.assertFalse(any(k["key"] == "z" for k in self.reports("keydown")[keys_before:]))


class FindWithMenuTest(FindTestBase):
    variant = "menu"

    def test_find_bar_finds_moves_wraps_and_closes(self):
        self.find_and_walk()
