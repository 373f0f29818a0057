"""The component script in the real engine: the URL dialog's markup, style sheet and
behaviour, and the toast."""
import json
import unittest

import harness
from harness import page, wait_until

EXPECTED_SELECTORS = [
    ".kova-modal",
    ".kova-modal-container",
    ".kova-modal-content",
    ".kova-modal-content label",
    '.kova-modal-content input[type="text"]',
    ".kova-modal-content button",
    "#kovaUrlClose",
    "#kovaUrlInput",
]

TOAST_STYLE = {
    "max-width": "60%", "min-width": "80px", "padding": "0px 12px", "height": "32px", "line-height": "32px",
    "color": "rgb(255, 255, 255)", "background-color": "rgba(0, 0, 0, 0.8)", "text-align": "center",
    "border-radius": "8px", "position": "fixed", "bottom": "24px", "right": "28px", "z-index": "999999",
    "font-size": "13px",
}


class ComponentScriptTest(harness.AppTest):
    variant = "default"

    def test_dialog_markup_and_style_sheet(self):
        self.server.route("/start", page("""<iframe src='/frame'></iframe><script>
          document.addEventListener('DOMContentLoaded', () => {
            const modal = document.getElementById('kovaUrlModal');
            const wrapper = modal.parentElement;
            const container = modal.firstElementChild;
            const content = container.firstElementChild;
            const sheet = Array.from(document.styleSheets).find(s => s.cssRules[0] && s.cssRules[0].selectorText === '.kova-modal');
            const rule = i => sheet.cssRules[i].style;
            report('dialog', {
              wrapper: [wrapper.tagName, wrapper.id, wrapper.className, wrapper.parentNode === document.body,
                        wrapper.children.length],
              modal: [modal.tagName, modal.className, modal.style.display, getComputedStyle(modal).display,
                      getComputedStyle(modal).zIndex, getComputedStyle(modal).position],
              container: [container.tagName, container.className, container.children.length],
              content: [content.tagName, content.className],
              controls: Array.from(content.children).map(e => [e.tagName, e.id, e.getAttribute('for'), e.getAttribute('type'),
                                                              e.textContent, e.value || '']),
              styleInHead: sheet.ownerNode.parentNode === document.head,
              selectors: Array.from(sheet.cssRules).map(r => r.selectorText),
              samples: [rule(0).backgroundColor, rule(1).justifyContent, rule(2).maxWidth, rule(2).boxShadow,
                        rule(3).color, rule(4).outlineStyle, rule(5).border, rule(6).background, rule(7).minWidth],
              globals: [typeof window.showUrlModal, typeof window.kovaToast],
            });
          });
        </script>"""))
        self.server.route("/frame", page("""<script>
          document.addEventListener('DOMContentLoaded', () =>
            report('frame', [typeof window.showUrlModal, !!document.getElementById('kovaUrlModal')]));
        </script>"""))
        self.start_app()
        seen = self.wait_report("dialog")
        self.assertEqual(seen["wrapper"], ["DIV", "", "", True, 1])
        self.assertEqual(seen["modal"], ["DIV", "kova-modal", "", "none", "1000", "fixed"])
        self.assertEqual(seen["container"], ["DIV", "kova-modal-container", 1])
        self.assertEqual(seen["content"], ["DIV", "kova-modal-content"])
        self.assertEqual(seen["controls"], [
            ["LABEL", "", "kovaUrlInput", None, "Enter URL to navigate anywhere", ""],
            ["INPUT", "kovaUrlInput", None, "text", "", ""],
            ["BUTTON", "kovaUrlSubmit", None, None, "Submit", ""],
            ["BUTTON", "kovaUrlClose", None, None, "Close", ""],
        ])
        self.assertTrue(seen["styleInHead"])
        self.assertEqual(seen["selectors"], EXPECTED_SELECTORS)
        self.assertEqual(seen["samples"], [
            "rgba(0, 0, 0, 0.4)", "center", "400px",
            "rgba(0, 0, 0, 0.1) 0px 4px 6px, rgba(0, 0, 0, 0.08) 0px 1px 3px",
            "rgb(17, 24, 43)", "none", "1px solid rgb(17, 24, 43)", "rgb(255, 255, 255)", "320px",
        ])
        self.assertEqual(seen["globals"], ["function", "function"])
        self.assertEqual(self.wait_report("frame"), ["function", True])

    def test_toasts_show_markup_and_remove_themselves_after_three_and_a_half_seconds(self):
        # Two toasts a second apart: each follows its own timers, the later one on top.
        self.server.route("/start", page("""<script>
          const styleKeys = STYLE_KEYS;
          function watch(name, message) {
            const start = performance.now();
            kovaToast(message);
            const toast = document.body.lastElementChild;
            const box = toast.getBoundingClientRect();
            const style = Object.fromEntries(styleKeys.map(k => [k, toast.style.getPropertyValue(k)]));
            const seen = {bold: toast.querySelector('b') && toast.querySelector('b').textContent, text: toast.textContent,
                          style, right: innerWidth - box.right, bottom: innerHeight - box.bottom};
            const timer = setInterval(() => {
              const t = performance.now() - start;
              if (seen.fadeAt === undefined && toast.style.opacity === '0') {
                seen.fadeAt = t;
                seen.transition = toast.style.transition;
              }
              if (seen.onTop === undefined && name === 'second') {
                seen.onTop = document.elementFromPoint(innerWidth - 40, innerHeight - 40).closest('div') === toast;
              }
              if (!toast.isConnected) { seen.goneAt = t; clearInterval(timer); report(name, seen); }
            }, 20);
          }
          document.addEventListener('DOMContentLoaded', () => {
            watch('first', 'Saved <b>report.pdf</b>');
            setTimeout(() => watch('second', 'plain & simple'), 1000);
          });
        </script>""".replace("STYLE_KEYS", json.dumps(list(TOAST_STYLE)))))
        self.start_app()
        first = self.wait_report("first")
        second = self.wait_report("second")
        self.assertEqual(first["bold"], "report.pdf")
        self.assertEqual(first["text"], "Saved report.pdf")
        self.assertEqual(second["text"], "plain & simple")
        for seen in (first, second):
            self.assertEqual(seen["style"], TOAST_STYLE)
            self.assertEqual(seen["right"], 28)
            self.assertEqual(seen["bottom"], 24)
            self.assertGreaterEqual(seen["fadeAt"], 2950)
            self.assertLess(seen["fadeAt"], 3400)
            self.assertEqual(seen["transition"], "transform 0.5s ease-in, opacity 0.5s ease-in")
            self.assertGreaterEqual(seen["goneAt"], 3450)
            self.assertLess(seen["goneAt"], 4200)
        self.assertTrue(second["onTop"])

    def test_dialog_submit_close_and_escape(self):
        self.server.route("/start", page("""<script>
          window.marker = 'same document';
          // Read after the dialog's own listener has run.
          document.addEventListener('keydown', e => setTimeout(
            () => report('key', [e.key, document.getElementById('kovaUrlModal').style.display]), 0));
          document.addEventListener('click', () => report('click', document.getElementById('kovaUrlModal').style.display));
          document.addEventListener('DOMContentLoaded', () => {
            const modal = document.getElementById('kovaUrlModal');
            const input = document.getElementById('kovaUrlInput');
            // An empty field: neither Submit nor Enter goes anywhere.
            showUrlModal();
            document.getElementById('kovaUrlSubmit').click();
            input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter'}));
            // A fragment keeps the document, and the dialog stays shown.
            input.value = '#part';
            document.getElementById('kovaUrlSubmit').click();
            setTimeout(() => {
              const afterSubmit = {hash: location.hash, display: modal.style.display, marker: window.marker};
              document.getElementById('kovaUrlClose').click();
              const afterClose = modal.style.display;
              showUrlModal();
              report('script', {afterSubmit, afterClose, reopened: modal.style.display,
                                focus: document.activeElement.id, value: input.value});
            }, 300);
          });
        </script>"""))
        app = self.start_app()
        seen = self.wait_report("script")
        self.assertEqual(seen, {"afterSubmit": {"hash": "#part", "display": "block", "marker": "same document"},
                                "afterClose": "none", "reopened": "block", "focus": "kovaUrlInput", "value": "#part"})
        app.focus()
        # A click on the dimmed backdrop leaves the dialog open.
        app.display.run("xdotool", "mousemove", "--window", app.window(), "20", "20", "click", "1")
        self.assertEqual(self.wait_report("click"), "block")
        # Escape closes it and still reaches the page; Escape while hidden does nothing.
        app.key("Escape")
        self.assertEqual(self.wait_report("key"), ["Escape", "none"])
        app.key("Escape")
        self.assertEqual(self.wait_report("key", count=2), ["Escape", "none"])
        self.assertEqual(sum(1 for r in self.server.requests if r["path"].startswith("/start")), 1)

    def test_nothing_on_a_document_without_a_body(self):
        self.server.route("/start", """<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><script>
          document.addEventListener('DOMContentLoaded', () => fetch('/report/svg', {method: 'POST', body: JSON.stringify(
            [typeof window.showUrlModal, typeof window.kovaToast, document.getElementsByTagName('div').length,
             document.getElementsByTagName('style').length])}));
        </script></svg>""", content_type="image/svg+xml")
        self.start_app()
        self.assertEqual(self.wait_report("svg"), ["undefined", "undefined", 0, 0])


if __name__ == "__main__":
    unittest.main()
