"""The filter-list converter (scripts/content_blockers.py): each filter line and the rule it
becomes or why it is skipped; the order the engine's exceptions need; and lines made from
mutated pieces of filters, which must never stop the converter or give a rule the engine's
regular-expression language cannot read."""
import json
import os
import random
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))

import content_blockers  # noqa: E402

HOST = content_blockers.HOST_START
SEP = content_blockers.SEPARATOR

# filter line -> the rule's trigger and action type, or the kind it is skipped as
CASES = [
    ("||ads.example.com^", {"url-filter": HOST + r"ads\.example\.com[/:]"}, "block"),
    ("||ads.example.com^$third-party", {"url-filter": HOST + r"ads\.example\.com[/:]", "load-type": ["third-party"]},
     "block"),
    ("||cdn.example.com/ads/*.js|", {"url-filter": HOST + r"cdn\.example\.com/ads/.*\.js$"}, "block"),
    ("/banner/*/img^", {"url-filter": "/banner/.*/img" + SEP}, "block"),
    ("|https://track.example.org/p?", {"url-filter": r"^https://track\.example\.org/p\?"}, "block"),
    ("&ad_type=", {"url-filter": "&ad_type="}, "block"),
    ("*pixel.gif*", {"url-filter": r"pixel\.gif"}, "block"),
    ("/ads.js$script,image", {"url-filter": r"/ads\.js", "resource-type": ["image", "script"]}, "block"),
    ("/popunder$~script,~image,~stylesheet,~font,~media,~xmlhttprequest,~subdocument,~ping,~websocket,~popup",
     {"url-filter": "/popunder", "resource-type": ["other"]}, "block"),
    ("||frames.example.net^$subdocument",
     {"url-filter": HOST + r"frames\.example\.net[/:]", "resource-type": ["document"],
      "load-context": ["child-frame"]}, "block"),
    ("/Track.PNG$match-case", {"url-filter": r"/Track\.PNG", "url-filter-is-case-sensitive": True}, "block"),
    ("/ad-$domain=News.example.com|blog.example.com",
     {"url-filter": "/ad-", "if-domain": ["*news.example.com", "*blog.example.com"]}, "block"),
    ("/ad-$domain=~shop.example.com", {"url-filter": "/ad-", "unless-domain": ["*shop.example.com"]}, "block"),
    ("/ad-$important,1p", {"url-filter": "/ad-", "load-type": ["first-party"]}, "block"),
    ("@@||example.com/ads/good.js$script",
     {"url-filter": HOST + r"example\.com/ads/good\.js", "resource-type": ["script"]}, "ignore-previous-rules"),
    ("##.ad-banner", {"url-filter": ".*"}, "css-display-none"),
    ("example.com,example.org##div[id^=\"ad\"]", {"url-filter": ".*", "if-domain": ["*example.com", "*example.org"]},
     "css-display-none"),
    ("~example.com##.sponsor", {"url-filter": ".*", "unless-domain": ["*example.com"]}, "css-display-none"),
    ("##div:has(> .ad)", {"url-filter": ".*"}, "css-display-none"),
    # skipped
    ("/^https?:\\/\\/ads\\./", "regular expression", None),
    ("||example.com^$csp=script-src 'none'", "option $csp", None),
    ("||example.com^$redirect=noop.js", "option $redirect", None),
    ("@@||example.com^$document", "option $document", None),
    ("/ad-$domain=example.com|~a.example.com", "domains both included and excluded", None),
    ("/ad-$domain=example.*", "domain the format cannot name", None),
    ("example.com#@#.ad", "element hiding exception", None),
    ("example.com#?#div:-abp-has(.ad)", "procedural, style or scriptlet filter", None),
    ("example.com##div:has-text(Sponsored)", "procedural, style or scriptlet filter", None),
    ("example.com##+js(nowebrtc)", "procedural, style or scriptlet filter", None),
    ("example.com#$#body { color: red }", "procedural, style or scriptlet filter", None),
    ("example.com##^script:has-text(ad)", "procedural, style or scriptlet filter", None),
    ("||bücher.example^", "non-ASCII pattern", None),
    ("|*^", "pattern matching every address", None),
    ("bücher.example##.ad", "non-ASCII domain", None),
]

# The engine's url-filter language as this converter writes it: literal characters, escapes,
# ".*", "[...]" classes, the host start's one group "(...)?", "^" first and "$" last.
ENGINE_REGEX = re.compile(r"^\^?(\\.|\.\*|\.|\[[^\]]+\]|\(\[\^/\]\+\\\.\)\?|[^\\.\[\]()|{}^$*+?]|[+*?])*\$?$")


# Pieces of filters that mutated lines are made of: the table's lines and the syntax's marks.
PIECES = [line for line, _, _ in CASES] + ["|", "||", "^", "*", "$", "$$", "@@", "##", "#", "~", ",", "=",
                                           "|~", "domain=", "(", ")", "{2}", "\\", "[", "]", "?", "+", "é"]


def mutated_lines(chance, count):
    """`count` lines of one to four pieces, each with one more piece put in somewhere."""
    lines = []
    for _ in range(count):
        line = "".join(chance.choice(PIECES) for _ in range(chance.randint(1, 4)))
        cut = chance.randint(0, len(line))
        lines.append(line[:cut] + chance.choice(PIECES) + line[cut:])
    return lines


def check_rules(rules):
    """What every converted rule must be, whatever the lines were: JSON, a url-filter the engine's
    regular-expression language reads (and Python's too), domains in the engine's form, and never
    both an if- and an unless-domain. Raises AssertionError naming the rule that breaks it."""
    json.dumps(rules)
    for rule in rules:
        trigger = rule["trigger"]
        url_filter = trigger["url-filter"]
        assert url_filter.isascii() and ENGINE_REGEX.match(url_filter), url_filter
        re.compile(url_filter)
        for key in ("if-domain", "unless-domain"):
            for domain in trigger.get(key, []):
                assert re.match(r"^\*[a-z0-9.-]+$", domain), (key, domain)
        assert not ("if-domain" in trigger and "unless-domain" in trigger), trigger


class ConverterTest(unittest.TestCase):
    def test_each_kind_of_line(self):
        for line, expected, action in CASES:
            with self.subTest(line=line):
                rules, skipped = content_blockers.convert([line], "app.example.net")
                if action is None:
                    self.assertEqual(skipped, {expected: 1})
                    self.assertEqual(len(rules), 1)  # the site's exception alone
                    continue
                self.assertEqual(skipped, {})
                rule = next(r for r in rules if r["trigger"] != content_blockers.site_exception("x")["trigger"]
                            and "app\\.example\\.net" not in r["trigger"]["url-filter"])
                self.assertEqual(rule["action"]["type"], action)
                self.assertEqual(rule["trigger"], expected)
                if action == "css-display-none":
                    self.assertEqual(rule["action"]["selector"], line.split("##", 1)[1])

    def test_order_comments_duplicates_and_the_site_exception(self):
        lines = ["[Adblock Plus 2.0]", "! a comment", "", "##.ad", "@@||good.example^", "||bad.example^",
                 "||bad.example^", "example.com##.x"]
        rules, skipped = content_blockers.convert(lines, "App.Example.net")
        self.assertEqual(skipped, {})
        kinds = [r["action"]["type"] for r in rules]
        self.assertEqual(kinds, ["block", "ignore-previous-rules", "ignore-previous-rules", "css-display-none",
                                 "css-display-none"])
        site = rules[2]["trigger"]
        self.assertEqual(site, {"url-filter": r"^[a-z][a-z0-9.+-]*://app\.example\.net[/:]",
                                "load-type": ["first-party"]})
        pattern = re.compile(site["url-filter"])
        self.assertTrue(pattern.search("https://app.example.net/ads/x.js"))
        self.assertTrue(pattern.search("http://app.example.net:8080/"))
        self.assertFalse(pattern.search("https://app.example.net.evil.example/"))
        self.assertFalse(pattern.search("https://cdn.example/?u=https://app.example.net/"))

    def test_host_anchor_matches_the_host_and_its_subdomains_only(self):
        rules, _ = content_blockers.convert(["||ads.example.com^"], "site.example")
        pattern = re.compile(rules[0]["trigger"]["url-filter"], re.IGNORECASE)
        for url in ["https://ads.example.com/x", "http://a.b.ads.example.com:81/", "wss://ads.example.com/"]:
            self.assertTrue(pattern.search(url), url)
        for url in ["https://badads.example.com/", "https://ads.example.com.evil.org/", "https://x.org/ads.example.com/"]:
            self.assertFalse(pattern.search(url), url)

    def test_mutated_lines_never_break_the_converter_or_the_engines_syntax(self):
        lines = mutated_lines(random.Random(24), 4000)
        rules, _ = content_blockers.convert(lines, "site.example")
        self.assertGreater(len(rules), 100)
        check_rules(rules)

if __name__ == "__main__":
    unittest.main()
