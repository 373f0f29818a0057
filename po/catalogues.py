#!/usr/bin/env python3
"""The translation catalogues against the code.

  po/catalogues.py check   fails when a file with translatable texts is missing from
                           po/POTFILES, or a text has no translation (or a fuzzy one) in a
                           catalogue of po/LINGUAS
  po/catalogues.py update  merges the code's texts into each catalogue (msgmerge), so new
                           texts appear untranslated and gone ones obsolete

The texts are read with xgettext, with the keywords of GLib's gi18n (util/i18n.h).
"""
import pathlib
import re
import subprocess
import sys
import tempfile

root = pathlib.Path(__file__).resolve().parent.parent
po = root / "po"
keywords = ["--keyword=_", "--keyword=N_", "--keyword=C_:1c,2", "--keyword=ngettext:1,2"]
marker = re.compile(r"\b(?:_|N_|C_|ngettext)\(")


def listed(name):
    lines = (po / name).read_text(encoding="utf-8").splitlines()
    return [word for line in lines if not line.startswith("#") for word in line.split()]


def write_template(out):
    subprocess.run(["xgettext", "--from-code=UTF-8", "--language=C++", *keywords, "--add-comments=TRANSLATORS:",
                    "--package-name=zorvane", "--no-wrap", "--directory", str(root), "--output", str(out),
                    *listed("POTFILES")], check=True)


def unlisted_sources():
    files = set(listed("POTFILES"))
    marked = [str(path.relative_to(root)) for path in sorted((root / "src").rglob("*.cpp"))
              if marker.search(path.read_text(encoding="utf-8"))]
    return [path for path in marked if path not in files]


def main(command):
    with tempfile.TemporaryDirectory() as folder:
        template = pathlib.Path(folder) / "zorvane.pot"
        write_template(template)
        if command == "update":
            for language in listed("LINGUAS"):
                subprocess.run(["msgmerge", "--quiet", "--update", "--no-wrap", "--backup=none",
                                str(po / f"{language}.po"), str(template)], check=True)
            return 0
        faults = [f"{path} has translatable texts but is not in po/POTFILES" for path in unlisted_sources()]
        for language in listed("LINGUAS"):
            # msgcmp names every text of the code that the catalogue leaves untranslated or fuzzy.
            compared = subprocess.run(["msgcmp", str(po / f"{language}.po"), str(template)],
                                      capture_output=True, text=True)
            if compared.returncode != 0:
                faults.append(f"po/{language}.po is not complete:\n{compared.stderr.strip()}")
        for fault in faults:
            print(fault, file=sys.stderr)
        return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in ("check", "update"):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
