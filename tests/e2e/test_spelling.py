"""Spelling: a misspelt word typed into a text area is checked in the language of the user's
locale and the view's context menu offers suggestions for it; picking the first replaces the
word. Real key presses, the context menu opened from the keyboard (the Menu key) with the
caret in the word. The English dictionary comes from scripts/setup (hunspell-en-us)."""
import harness
from harness import page, wait_until

TEXTAREA_PAGE = page("""<textarea id="t" rows="4" cols="40"></textarea><script>
  const t = document.getElementById('t');
  let inputs = 0;
  t.addEventListener('input', () => report('value', {value: t.value, seq: ++inputs}));
  window.addEventListener('load', () => { t.focus(); report('ready', true); });
</script>""")


class SpellingTest(harness.AppTest):
    def value(self):
        # The latest by the page's count: reports are requests of their own and may overtake.
        return max(self.reports("value"), key=lambda v: v["seq"], default={"value": None})["value"]

    def wait_value(self, condition, message):
        wait_until(lambda: self.value() is not None and condition(self.value()),
                   message=f"{message} (have {self.value()!r})")
        return self.value()

    def suggest_for_typed_word(self, lang):
        self.server.route("/start", TEXTAREA_PAGE)
        app = self.start_app(env={"LANG": lang})
        self.wait_report("ready")
        app.focus()
        app.type("Plain mispeled text ")
        self.wait_value(lambda v: v == "Plain mispeled text ", "the typed text")
        # The caret into the misspelt word, then the context menu from the keyboard; the
        # suggestions are its first items.
        app.key("ctrl+Left", "ctrl+Left", "Right", "Right")
        app.open_context_menu("Menu")
        app.key("Down", "Return")
        value = self.wait_value(lambda v: v != "Plain mispeled text ", "a suggestion taken")
        return app, value

    def test_a_misspelt_word_gets_suggestions_in_the_locale_language(self):
        _, value = self.suggest_for_typed_word("en_US.UTF-8")
        self.assertTrue(value.startswith("Plain ") and value.endswith(" text "), value)
        self.assertNotIn("mispeled", value)
        self.assertIn(value.split()[1].lower(), {"misspelled", "dispelled", "misspell", "misspelt", "mispeed"})
