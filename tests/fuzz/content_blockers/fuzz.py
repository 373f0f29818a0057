#!/usr/bin/env python3
"""Fuzzes the filter-list converter (scripts/content_blockers.py) for SECONDS seconds:
    tests/fuzz/content_blockers/fuzz.py SECONDS FINDINGS_DIR
Each round takes a fresh seed, makes lines from mutated pieces of filters (as the converter's
unit test does with a fixed seed) and checks what the converter makes of them: it must not
raise, and every rule must hold the properties the engine needs. A failing round's lines are
kept as FINDINGS_DIR/content_blockers-<kind>-<hash>, one filter a line, and the run fails."""
import hashlib
import os
import random
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "tests", "tools"))

import content_blockers  # noqa: E402
from test_content_blockers import check_rules, mutated_lines  # noqa: E402


def keep(findings, kind, lines):
    text = "\n".join(lines) + "\n"
    path = os.path.join(findings, f"content_blockers-{kind}-{hashlib.sha1(text.encode()).hexdigest()[:12]}")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tests/fuzz/content_blockers/fuzz.py SECONDS FINDINGS_DIR")
    seconds, findings = float(sys.argv[1]), sys.argv[2]
    os.makedirs(findings, exist_ok=True)
    end = time.monotonic() + seconds
    rounds = 0
    while time.monotonic() < end:
        seed = random.SystemRandom().getrandbits(64)
        lines = mutated_lines(random.Random(seed), 500)
        try:
            rules, _ = content_blockers.convert(lines, "site.example")
        except Exception:
            path = keep(findings, "crash", lines)
            print(f"fuzz content_blockers: FINDING (seed {seed}, lines: {path})\n{traceback.format_exc()}")
            return 1
        try:
            check_rules(rules)
        except AssertionError as broken:
            path = keep(findings, "property", lines)
            print(f"fuzz content_blockers: FINDING, property broken: {broken} (seed {seed}, lines: {path})")
            return 1
        rounds += 1
    print(f"fuzz content_blockers: Done {rounds} rounds of 500 lines in {seconds:g}s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
