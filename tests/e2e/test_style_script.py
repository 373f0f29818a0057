"""Style script: the always-applied sheet on every page, the title-bar sheet only with a
transparent title bar on a Mac platform, and nothing on a document without a head."""
import unittest
import urllib.parse

import harness
from harness import page

# The page can claim a Mac platform before the style script reads it on DOMContentLoaded.
MAC_PLATFORM = """<script>
if (new URLSearchParams(location.search).get('mac') === '1')
  Object.defineProperty(Navigator.prototype, 'platform', {get() { return 'MacIntel'; }});
</script>"""

# Reported once every DOMContentLoaded listener has run; then the page moves on to `next`.
PROBE = page("""
<div class="adsbygoogle">ad</div><div class="wwads-cn">ad</div><div class="lang">en</div>
<div class="copyright">c</div><div class="kept">kept</div>
<script>
window.addEventListener('load', async () => {
  const display = (selector) => getComputedStyle(document.querySelector(selector)).display;
  // Our two sheets, told apart from other scripts' by a rule of each.
  const sheets = [...document.head.querySelectorAll('style')]
    .filter((style) => /\.adsbygoogle|#pack-top-dom/.test(style.textContent)).map((style) => style.sheet);
  const strip = document.getElementById('pack-top-dom');
  const params = new URLSearchParams(location.search);
  await report(params.get('name'), {
    hidden: ['.adsbygoogle', '.wwads-cn', '.lang', '.copyright'].map(display),
    kept: display('.kept'),
    rules: sheets.map((sheet) => [...sheet.cssRules].map((rule) => rule.cssRules ? rule.cssRules.length : 0)),
    stripHeight: strip ? strip.getBoundingClientRect().height : null,
    stripZ: strip ? getComputedStyle(strip).zIndex : null,
  });
  if (params.get('next')) location.href = params.get('next');
});
</script>""", head=MAC_PLATFORM)

SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><script>
window.addEventListener('load', () => fetch('/report/svg', {method: 'POST', body: JSON.stringify({
  styles: document.getElementsByTagName('style').length,
  strip: document.getElementById('pack-top-dom') !== null})}));
</script></svg>"""

# Top-level rules of the always-applied sheet: 0 for a plain rule, else the rules inside a
# media block (1000 px, 1265 px and 1280 px). A rule WebKit cannot parse would be missing.
CONTENT_RULES = [0] * 24 + [15, 8, 1, 0]
TITLE_BAR_RULES = [0] * 23 + [2]


def probe_url(origin, name, mac, next_url=""):
    query = urllib.parse.urlencode({"name": name, "mac": "1" if mac else "0", "next": next_url})
    return f"{origin}/probe?{query}"


class StyleScriptTest(harness.AppTest):
    def setUp(self):
        super().setUp()
        self.server.route("/probe", PROBE)
        self.server.route("/image.svg", SVG, content_type="image/svg+xml")

    def test_sheets_by_variant_and_platform(self):
        content_only = {"rules": [CONTENT_RULES], "stripHeight": 0}
        cases = {
            # variant: pages in the order shown (origin, Mac platform, report name, expected)
            "default": [(harness.ORIGIN, True, "mac", content_only),
                        (harness.OTHER_ORIGIN, False, "other-site", content_only)],
            "transparent": [(harness.ORIGIN, False, "linux", content_only),
                            (harness.ORIGIN, True, "mac",
                             {"rules": [CONTENT_RULES, TITLE_BAR_RULES], "stripHeight": 20, "stripZ": "90000"})],
        }
        for variant, pages in cases.items():
            with self.subTest(variant=variant):
                self.server.reports.clear()
                next_url = f"{harness.ORIGIN}/image.svg"
                for origin, mac, name, _ in reversed(pages):
                    next_url = probe_url(origin, name, mac, next_url)
                self.server.route("/start", "", status=302, headers={"Location": next_url})
                app = self.start_app(variant=variant)
                for _, _, name, expected in pages:
                    seen = self.wait_report(name)
                    self.assertEqual(seen["hidden"], ["none"] * 4, name)
                    self.assertEqual(seen["kept"], "block", name)
                    for key, value in expected.items():
                        self.assertEqual(seen[key], value, f"{name}: {key}")
                self.assertEqual(self.wait_report("svg"), {"styles": 0, "strip": False})
                app.stop()


if __name__ == "__main__":
    unittest.main()
