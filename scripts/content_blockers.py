#!/usr/bin/python3
"""Converts filter lists in the EasyList syntax to the web engine's content-blocker rules.

content_blockers.py --site HOST LIST... > content-blockers.json

What the content-blocker format can express becomes a rule: domain anchors (||host^), plain
and wildcard URL patterns with | anchors and ^ separators, $third-party / $first-party,
resource types (and their ~negations), $domain= conditions, $match-case, @@ exceptions, and
generic and domain-scoped ## element hiding. Everything else is skipped and counted by kind:
regular-expression filters, options the format has no counterpart for ($csp, $redirect,
$removeparam, ...), element-hiding exceptions (#@#), procedural and scriptlet filters
(#?#, ##+js, :has-text, ...), a $domain= list that both includes and excludes domains, and
rules with non-ASCII text in their patterns or domains.

The order of the rules is what the engine's "ignore-previous-rules" needs: blocking rules,
then the lists' exceptions, then one exception for the wrapped site's own host (its own
first-party requests are never blocked), then the element-hiding rules, which that exception
would otherwise turn off on the site's pages.

The engine accepts a small regular-expression language (no alternation, no counted
repetition, ^ and $ only at the ends). A separator ^ becomes a character class of the
characters that cannot be part of a word in an address; a trailing one after a host anchor
becomes "/ or :", which always follows a host; elsewhere a trailing separator needs a
character after it, so a rule ending in ^ does not match at the very end of an address.
"""
import collections
import json
import re
import sys

# The engine's resource types for each type option.
RESOURCE_TYPES = {
    "script": ["script"], "image": ["image"], "stylesheet": ["style-sheet"], "css": ["style-sheet"],
    "font": ["font"], "media": ["media"], "object": ["other"], "xmlhttprequest": ["fetch"],
    "xhr": ["fetch"], "subdocument": ["document"], "frame": ["document"], "ping": ["ping"],
    "beacon": ["ping"], "websocket": ["websocket"], "popup": ["popup"], "other": ["other"],
}
ALL_TYPES = sorted({t for types in RESOURCE_TYPES.values() for t in types})
# Options that change nothing the format can say: ignored, the rule is kept.
IGNORED_OPTIONS = {"important"}
PARTY = {"third-party": "third-party", "3p": "third-party", "first-party": "first-party", "1p": "first-party",
         "~third-party": "first-party", "~3p": "first-party", "~first-party": "third-party", "~1p": "third-party"}
# Characters of the engine's regular expressions that stand for themselves only when escaped.
REGEX_SPECIAL = set(".+?()[]{}\\$|")
SEPARATOR = "[^a-z0-9_.%-]"
HOST_START = "^[a-z][a-z0-9.+-]*://([^/]+\\.)?"
DOMAIN = re.compile(r"^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$")
OPTIONS = re.compile(r"^[a-z0-9~_-]+(=[^,]*)?(,[a-z0-9~_-]+(=[^,]*)?)*$")
# Element hiding and its relatives: domains, the separator, the body.
COSMETIC = re.compile(r"^([^/|@#$^]*?)(##|#@#|#\?#|#@\?#|#\$#|#@\$#|#%#|#@%#)(.*)$")
PROCEDURAL = re.compile(
    r":(-abp-[a-z-]+|has-text|contains|xpath|upward|remove|remove-attr|remove-class|style|matches-[a-z-]+|"
    r"min-text-length|watch-attr|others|if|if-not|nth-ancestor|shadow)\(")


class Skip(Exception):
    """The line cannot be expressed; the text is its kind in the count."""


def _ascii(text, what):
    if not text.isascii():
        raise Skip(f"non-ASCII {what}")
    return text


def url_filter(pattern):
    """The engine's url-filter regular expression for a URL pattern."""
    _ascii(pattern, "pattern")
    regex = ""
    after_host = False
    if pattern.startswith("||"):
        regex, pattern, after_host = HOST_START, pattern[2:], True
    elif pattern.startswith("|"):
        regex, pattern = "^", pattern[1:]
    end = ""
    if pattern.endswith("|"):
        end, pattern = "$", pattern[:-1]
    if not regex:
        pattern = pattern.lstrip("*")
    if not end:
        pattern = pattern.rstrip("*")
    body = []
    for i, char in enumerate(pattern):
        if char == "*":
            if not body or body[-1] != ".*":
                body.append(".*")
        elif char == "^":
            # A host is always followed by "/" or ":" in the addresses the engine checks.
            host_end = after_host and all(c not in "/^*" for c in pattern[:i])
            body.append("[/:]" if host_end else SEPARATOR)
        elif char in REGEX_SPECIAL:
            body.append("\\" + char)
        elif char == "|":
            raise Skip("| inside a pattern")
        else:
            body.append(char)
    regex += "".join(body) + end
    return regex or ".*"


def domain_condition(domains, separator, trigger):
    """Puts a list of domains ("a.com|~b.com") into the trigger as if-domain or unless-domain."""
    included, excluded = [], []
    for entry in domains.split(separator):
        entry = entry.strip()
        if not entry:
            continue
        negated = entry.startswith("~")
        name = _ascii(entry[1:] if negated else entry, "domain").lower()
        if not DOMAIN.match(name):
            raise Skip("domain the format cannot name")
        (excluded if negated else included).append("*" + name)
    if included and excluded:
        raise Skip("domains both included and excluded")
    if included:
        trigger["if-domain"] = included
    elif excluded:
        trigger["unless-domain"] = excluded


def split_options(line):
    """(pattern, options) of a URL filter: the options follow its last "$" when they read as options."""
    dollar = line.rfind("$")
    if dollar >= 0 and OPTIONS.match(line[dollar + 1:].lower()):
        return line[:dollar], line[dollar + 1:].split(",")
    return line, []


def network_rule(line):
    """The rule of a URL filter line, and whether it is an exception."""
    exception = line.startswith("@@")
    if exception:
        line = line[2:]
    pattern, options = split_options(line)
    if len(pattern) > 1 and pattern.startswith("/") and pattern.endswith("/"):
        raise Skip("regular expression")
    trigger = {}
    types, negated_types = [], []
    for option in options:
        name, _, value = option.partition("=")
        name = name.strip().lower()
        if name in PARTY:
            trigger["load-type"] = [PARTY[name]]
        elif name in ("domain", "from"):
            domain_condition(value, "|", trigger)
        elif name == "match-case":
            trigger["url-filter-is-case-sensitive"] = True
        elif name in RESOURCE_TYPES:
            types += RESOURCE_TYPES[name]
        elif name.startswith("~") and name[1:] in RESOURCE_TYPES:
            negated_types += RESOURCE_TYPES[name[1:]]
        elif name in IGNORED_OPTIONS:
            continue
        else:
            raise Skip(f"option ${name}")
    if not pattern.strip("|*^") and not trigger and not types and not negated_types:
        raise Skip("pattern matching every address")
    trigger = {"url-filter": url_filter(pattern), **trigger}
    if negated_types and not types:
        types = [t for t in ALL_TYPES if t not in negated_types]
    if types:
        trigger["resource-type"] = sorted(set(types))
    if "subdocument" in (o.split("=")[0].lower() for o in options) or "frame" in (o.lower() for o in options):
        trigger["load-context"] = ["child-frame"]
    action = "ignore-previous-rules" if exception else "block"
    return {"trigger": trigger, "action": {"type": action}}, exception


def hiding_rule(domains, separator, selector):
    if separator == "#@#":
        raise Skip("element hiding exception")
    if separator != "##":
        raise Skip("procedural, style or scriptlet filter")
    if selector.startswith("+js(") or selector.startswith("^"):
        raise Skip("procedural, style or scriptlet filter")
    if PROCEDURAL.search(selector) or not selector.strip():
        raise Skip("procedural, style or scriptlet filter")
    trigger = {"url-filter": ".*"}
    domain_condition(domains, ",", trigger)
    return {"trigger": trigger, "action": {"type": "css-display-none", "selector": selector.strip()}}


def site_exception(host):
    """Requests of the wrapped site's own pages to its own host are never blocked."""
    escaped = "".join("\\" + c if c in REGEX_SPECIAL else c for c in host.lower())
    return {"trigger": {"url-filter": f"^[a-z][a-z0-9.+-]*://{escaped}[/:]", "load-type": ["first-party"]},
            "action": {"type": "ignore-previous-rules"}}


def convert(lines, site_host):
    """(rules, skipped): the rules in the engine's order and a count of skipped lines by kind."""
    blocks, exceptions, hiding = [], [], []
    skipped = collections.Counter()
    seen = set()
    for raw in lines:
        line = raw.strip()
        if not line or line.startswith("!") or (line.startswith("[") and line.endswith("]")):
            continue
        try:
            cosmetic = COSMETIC.match(line)
            if cosmetic:
                rule = hiding_rule(*cosmetic.groups())
                target = hiding
            else:
                rule, exception = network_rule(line)
                target = exceptions if exception else blocks
        except Skip as skip:
            skipped[str(skip)] += 1
            continue
        key = json.dumps(rule, sort_keys=True)
        if key not in seen:
            seen.add(key)
            target.append(rule)
    return blocks + exceptions + [site_exception(site_host)] + hiding, dict(sorted(skipped.items()))


def summary(rules, skipped):
    lines = [f"{len(rules)} rules"]
    lines += [f"skipped {count}: {kind}" for kind, count in skipped.items()]
    return lines


def main(argv):
    if len(argv) < 3 or argv[0] != "--site":
        print("usage: content_blockers.py --site HOST LIST...", file=sys.stderr)
        return 2
    lines = []
    for path in argv[2:]:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines += f.read().splitlines()
    rules, skipped = convert(lines, argv[1])
    json.dump(rules, sys.stdout, separators=(",", ":"))
    sys.stdout.write("\n")
    for line in summary(rules, skipped):
        print(line, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
