#!/usr/bin/env python3
"""Writes one settings folder per test program from the default test settings (settings/) and
the table of overrides (variants.json), and prints the programs' names, one a line.

make_variants.py OUT_DIR [TABLE]

TABLE is variants.json by default; the benchmarks have tables of their own.

A folder's files are rewritten only when their content changes, so a reconfigure rebuilds
only the programs whose settings changed. Paths inside the settings (the icon, the asset
bundle) are rewritten relative to the folder written, which lies elsewhere; relative, so that
the generated sources are the same in every clone and the compiler cache serves them.
"""
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BASE = os.path.join(HERE, "settings")
DOCUMENTS = ("kova.json", "shell.json", "page-hosts.json")
PATH_KEYS = (("tray_icon", "path"), ("dist_dir",), ("dev_path",))


def fail(message):
    sys.exit(f"make_variants.py: {message}")


def override(document, path, value, where):
    *parents, last = path.split("/")
    node = document
    for part in parents:
        node = node[int(part)] if isinstance(node, list) else node.get(part)
        if node is None:
            fail(f"{where}: {path} names nothing in the default settings")
    if isinstance(node, list):
        node[int(last)] = value
    elif last in node:
        node[last] = value
    else:
        fail(f"{where}: {path} names nothing in the default settings")


def relocate_paths(shell, folder):
    for keys in PATH_KEYS:
        node = shell
        for key in keys[:-1]:
            node = node.get(key, {})
        if keys[-1] in node:
            node[keys[-1]] = os.path.relpath(os.path.join(BASE, node[keys[-1]]), folder)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(out_dir, table_path):
    with open(table_path, encoding="utf-8") as f:
        table = json.load(f)
    table.pop("//", None)
    base = {}
    for name in DOCUMENTS:
        with open(os.path.join(BASE, name), encoding="utf-8") as f:
            base[name] = json.load(f)
    os.makedirs(out_dir, exist_ok=True)
    for variant, overrides in table.items():
        overrides = dict(overrides)
        extra_files = overrides.pop("files", {})
        unknown = set(overrides) - set(DOCUMENTS)
        if unknown:
            fail(f"{variant}: unknown settings file {sorted(unknown)}")
        documents = json.loads(json.dumps(base))
        for name, changes in overrides.items():
            for path, value in changes.items():
                override(documents[name], path, value, f"{variant}/{name}")
        folder = os.path.join(out_dir, variant)
        relocate_paths(documents["shell.json"], folder)
        os.makedirs(folder, exist_ok=True)
        for name, document in documents.items():
            write_if_changed(os.path.join(folder, name), json.dumps(document, indent=2, ensure_ascii=False) + "\n")
        for name, source in extra_files.items():
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(HERE, source), encoding="utf-8") as f:
                write_if_changed(os.path.join(folder, name), f.read())
    for stale in set(os.listdir(out_dir)) - set(table):
        shutil.rmtree(os.path.join(out_dir, stale), ignore_errors=True)
    print("\n".join(table))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        fail("usage: make_variants.py OUT_DIR [TABLE]")
    main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else os.path.join(HERE, "variants.json"))
