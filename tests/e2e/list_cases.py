#!/usr/bin/env python3
"""Prints the id of every end-to-end case (module.Class.test), one a line, as unittest
discovers them in test_*.py here. A module that fails to import is an error, not a gap."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def cases(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from cases(item)
        else:
            yield item


def main():
    loader = unittest.TestLoader()
    suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    if loader.errors:
        sys.stderr.write("\n".join(loader.errors))
        return 1
    for case in cases(suite):
        print(case.id())
    return 0


if __name__ == "__main__":
    sys.exit(main())
