#!/usr/bin/env python3
"""Writes the C++ source that carries one settings folder into the program.

embed.py SETTINGS_DIR PAGE_SCRIPTS_DIR OUT.cpp [OUT.d]
    generate the source; OUT.d, when given, becomes a depfile naming every file read
embed.py --dist-dir SETTINGS_DIR
    print the asset bundle's folder
"""
import ctypes
import ctypes.util
import hashlib
import json
import os
import re
import sys

import app_files
import page_contract
import shell_settings

# Content types of the asset bundle, fixed here so a build does not depend on the build
# machine's MIME database. Text types carry their charset.
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8", ".htm": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8", ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8", ".map": "application/json; charset=utf-8",
    ".json": "application/json; charset=utf-8", ".txt": "text/plain; charset=utf-8",
    ".xml": "application/xml", ".svg": "image/svg+xml", ".png": "image/png", ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg", ".gif": "image/gif", ".webp": "image/webp", ".avif": "image/avif",
    ".ico": "image/x-icon", ".bmp": "image/bmp", ".woff": "font/woff", ".woff2": "font/woff2",
    ".ttf": "font/ttf", ".otf": "font/otf", ".wasm": "application/wasm", ".pdf": "application/pdf",
    ".mp3": "audio/mpeg", ".ogg": "audio/ogg", ".wav": "audio/wav", ".mp4": "video/mp4",
    ".webm": "video/webm", ".webmanifest": "application/manifest+json",
}


def content_type(path):
    return CONTENT_TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")


class Brotli:
    """The system's Brotli encoder (libbrotlienc, the library the program decodes with)."""

    def __init__(self):
        name = ctypes.util.find_library("brotlienc")
        if name is None:
            sys.exit("embed.py: libbrotlienc is missing (install libbrotli-dev)")
        self.lib = ctypes.CDLL(name)
        self.lib.BrotliEncoderMaxCompressedSize.restype = ctypes.c_size_t
        self.lib.BrotliEncoderMaxCompressedSize.argtypes = [ctypes.c_size_t]
        self.lib.BrotliEncoderCompress.restype = ctypes.c_int
        self.lib.BrotliEncoderCompress.argtypes = [
            ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_size_t, ctypes.c_char_p,
            ctypes.POINTER(ctypes.c_size_t), ctypes.c_char_p]

    def compress(self, data, quality=11):
        size = ctypes.c_size_t(self.lib.BrotliEncoderMaxCompressedSize(len(data)) or len(data) + 1024)
        out = ctypes.create_string_buffer(size.value)
        window, generic_mode = 22, 0
        if not self.lib.BrotliEncoderCompress(quality, window, generic_mode, len(data), data, ctypes.byref(size), out):
            sys.exit("embed.py: Brotli compression failed")
        return out.raw[:size.value]


def stored_asset(brotli, data, quality=11):
    """(bytes to embed, compressed?): compressed only when that saves at least a tenth."""
    if len(data) < 256:
        return data, False
    packed = brotli.compress(data, quality)
    return (packed, True) if len(packed) <= len(data) * 0.9 else (data, False)


def dist_dir(settings_dir, shell):
    return os.path.normpath(os.path.join(os.path.abspath(settings_dir), shell["dist_dir"]))


def dist_files(root):
    found = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            found.append(os.path.join(folder, name))
    return found


def c_bytes(data):
    rows = []
    for i in range(0, len(data), 24):
        rows.append(",".join(str(b) for b in data[i:i + 24]))
    return "{" + ",\n".join(rows) + ("," if rows else "") + "0}"


def c_literal_bytes(data):
    """An array initialiser as string literals: compilers read these far faster than a list of
    numbers, which matters for a large bundle. The literal's own terminating NUL is spare."""
    rows = []
    for i in range(0, len(data), 64):
        rows.append('"' + "".join(f"\\{b:03o}" for b in data[i:i + 64]) + '"')
    return "\n".join(rows) if rows else '""'


def cxx_string(text):
    return json.dumps(text)  # a JSON string is a valid C++ narrow literal for printable text


INCLUDE = re.compile(r"^([ \t]*)// @include ([\w.-]+)[ \t]*$", re.MULTILINE)
# __STYLE_CONTENT_CSS__ stands for the text of style-content.css, as a string literal.
STYLE_SHEET = re.compile(r"__([A-Z][A-Z_]*)_CSS__")


class Reader:
    """Reads the files the source is made of and remembers their paths for the depfile."""

    def __init__(self):
        self.paths = []

    def __call__(self, *parts):
        path = os.path.abspath(os.path.join(*parts))
        self.paths.append(path)
        with open(path, "rb") as f:
            return f.read()

    def text(self, *parts):
        return self(*parts).decode("utf-8")


def depfile_path(path):
    # Make's quoting, which Ninja reads: a space, '#' and '$' are escaped.
    return path.replace("\\", "\\\\").replace(" ", "\\ ").replace("#", "\\#").replace("$", "$$")


def write_depfile(path, out, inputs):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(depfile_path(os.path.abspath(out)) + ":")
        for name in dict.fromkeys(inputs):
            f.write(" \\\n  " + depfile_path(name))
        f.write("\n")
    os.replace(tmp, path)


def page_script(read, scripts_dir, name):
    """A page script's text, with each "// @include <file>" line replaced by that file of the
    same folder, indented as the line was, and each __<NAME>_CSS__ by the text of <name>.css
    (lower case, "-" for "_") as a string literal."""
    def included(match):
        indent, file_name = match.group(1), match.group(2)
        lines = read.text(scripts_dir, file_name).rstrip("\n").split("\n")
        return "\n".join(indent + line if line else line for line in lines)

    def sheet(match):
        return json.dumps(read.text(scripts_dir, match.group(1).lower().replace("_", "-") + ".css"))

    return STYLE_SHEET.sub(sheet, INCLUDE.sub(included, read.text(scripts_dir, name)))


INJECT_KINDS = {".css": "StyleSheet", ".js": "Script"}


def inject_files(settings_dir, kova_document):
    """The files kova.json's `inject` names, as (path as written, kind) in list order. A value
    that is not a list of strings is skipped, as the program's reader skips it; a listed file
    that is missing, of another kind or outside the settings folder stops the build."""
    entries = json.loads(kova_document).get("inject")
    if not isinstance(entries, list) or not all(isinstance(entry, str) for entry in entries):
        return []
    root = os.path.realpath(settings_dir)
    found = []
    for i, entry in enumerate(entries):
        where = f"{os.path.join(settings_dir, 'kova.json')}: inject[{i}] \"{entry}\""
        kind = INJECT_KINDS.get(os.path.splitext(entry)[1].lower())
        if kind is None:
            sys.exit(f"embed.py: {where}: only .css and .js files can be injected")
        path = os.path.realpath(os.path.join(root, entry))
        if os.path.isabs(entry) or os.path.commonpath([root, path]) != root:
            sys.exit(f"embed.py: {where}: the file is outside the settings folder")
        if not os.path.isfile(path):
            sys.exit(f"embed.py: {where}: no such file")
        found.append((entry, kind, path, where))
    return found


def read_shell_settings(settings_dir):
    try:
        return shell_settings.read(settings_dir)
    except shell_settings.SettingsError as error:
        sys.exit(f"embed.py: {error}")


def main(argv):
    if argv[1] == "--dist-dir":
        print(dist_dir(argv[2], read_shell_settings(argv[2])))
        return 0
    settings_dir, scripts_dir, out = argv[1], argv[2], argv[3]
    depfile = argv[4] if len(argv) > 4 else None
    read = Reader()
    kova = read(settings_dir, "kova.json")
    shell_doc = read(settings_dir, "shell.json")
    shell = read_shell_settings(settings_dir)
    hosts = json.loads(read(settings_dir, "page-hosts.json"))
    icon = read(settings_dir, shell["icon_path"])
    read(scripts_dir, "contract.json")  # for the depfile
    try:
        contract = page_contract.read_contract(os.path.join(scripts_dir, "contract.json"))
    except (OSError, ValueError, page_contract.ContractError) as error:
        sys.exit(f"embed.py: contract.json: {error}")
    page_globals = json.dumps(contract["page_globals"])
    bridge_protocol = json.dumps(contract["bridge"])
    script = lambda name: (page_script(read, scripts_dir, name).replace("__PAGE_GLOBALS__", page_globals)
                           .replace("__BRIDGE_PROTOCOL__", bridge_protocol))
    event = script("event.js")
    event = event.replace("__EXTERNAL_DOWNLOAD_HOSTS__", json.dumps(hosts["external_download_hosts"]))
    event = event.replace("__EXTERNAL_TARGET_HOSTS__", json.dumps(hosts["external_target_hosts"]))
    blobs = {
        "kova_config_document": kova,
        "shell_settings_document": shell_doc,
        "component_script": script("component.js").encode("utf-8"),
        "event_script": event.encode("utf-8"),
        "style_script": script("style.js").encode("utf-8"),
        "icon_png": icon,
    }
    injected = []
    for entry, kind, path, where in inject_files(settings_dir, kova):
        try:
            injected.append((entry, kind, read.text(path)))
        except UnicodeDecodeError:
            sys.exit(f"embed.py: {where}: the file is not UTF-8 text")
    blockers_path = os.path.join(settings_dir, "content-blockers.json")
    blockers = read(blockers_path) if os.path.exists(blockers_path) else None
    root = dist_dir(settings_dir, shell)
    files = dist_files(root)

    lines = ['#include "program/embedded.h"', "", "namespace zorvane::embedded {", "namespace {"]
    for name, data in blobs.items():
        lines.append(f"const unsigned char {name}_bytes[] = {c_bytes(data)};")
    brotli = Brotli() if files or blockers is not None else None
    for i, (_, _, text) in enumerate(injected):
        lines.append(f"const unsigned char inject_{i}_bytes[] = {c_literal_bytes(text.encode('utf-8'))};")
    if blockers is not None:
        # A converted filter list runs to megabytes: the best quality would take half a minute
        # for a few per cent.
        stored_blockers, blockers_compressed = stored_asset(brotli, blockers, quality=9)
        lines.append(f"const unsigned char content_blockers_bytes[] = {c_literal_bytes(stored_blockers)};")
    assets = []
    for i, path in enumerate(files):
        data = read(path)
        stored, compressed = stored_asset(brotli, data)
        assets.append((path, stored, compressed, len(data)))
        lines.append(f"const unsigned char asset_{i}_bytes[] = {c_literal_bytes(stored)};")
    lines.append("std::string_view text(const unsigned char* p, std::size_t n) {")
    lines.append("  return {reinterpret_cast<const char*>(p), n};")
    lines.append("}")
    lines.append("}  // namespace")
    lines.append("")
    for name, data in blobs.items():
        if name == "icon_png":
            continue
        lines.append(f"const std::string_view {name} = text({name}_bytes, {len(data)});")
    lines.append("")
    lines.append("shell::Settings compiled_shell_settings() {")
    lines.append("  shell::Settings s;")
    lines.append(f"  s.product_name = {cxx_string(shell['product_name'] or '')};")
    lines.append(f"  s.version = {cxx_string(shell['version'] or '')};")
    lines.append(f"  s.identifier = {cxx_string(shell['identifier'] or '')};")
    try:
        app_id = app_files.application_id(shell["identifier"] or "")
    except app_files.SettingsError as error:
        print(f"{settings_dir}: {error}", file=sys.stderr)
        return 1
    lines.append(f"  s.application_id = {cxx_string(app_id)};")
    for rule in shell["remote_access"]:
        windows = ", ".join(cxx_string(w) for w in rule["windows"])
        shell_api = "true" if rule["shell_api"] else "false"
        lines.append(f"  s.remote_access.push_back({{{cxx_string(rule['domain'])}, {{{windows}}}, {shell_api}}});")
    lines.append(f"  s.icon_png = {{icon_png_bytes, {len(icon)}}};")
    if blockers is not None:
        # Named by the list's hash: the compiled copy in the cache serves until the list changes.
        digest = hashlib.sha256(blockers).hexdigest()[:32]
        lines.append(f"  s.content_blockers = {{\"content-blockers-{digest}\", {{content_blockers_bytes, "
                     f"{len(stored_blockers)}}}, {'true' if blockers_compressed else 'false'}, {len(blockers)}}};")
    for i, (path, stored, compressed, size) in enumerate(assets):
        key = "/" + os.path.relpath(path, root).replace(os.sep, "/")
        lines.append(f"  s.assets.push_back({{{cxx_string(key)}, {cxx_string(content_type(path))}, "
                     f"{{asset_{i}_bytes, {len(stored)}}}, {'true' if compressed else 'false'}, {size}}});")
    lines.append("  return s;")
    lines.append("}")
    lines.append("")
    lines.append("std::vector<shell::InjectedFile> injected_files() {")
    lines.append("  return {")
    for i, (entry, kind, text) in enumerate(injected):
        size = len(text.encode("utf-8"))
        lines.append(f"    {{{cxx_string(entry)}, shell::InjectKind::{kind}, text(inject_{i}_bytes, {size})}},")
    lines.append("  };")
    lines.append("}")
    lines.append("}  // namespace zorvane::embedded")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)
    if depfile:
        write_depfile(depfile, out, read.paths)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
