#!/usr/bin/env python3
"""Writes the C++ source that carries one settings folder into the program.

embed.py SETTINGS_DIR PAGE_SCRIPTS_DIR OUT.cpp   generate the source
embed.py --list-deps SETTINGS_DIR                print the asset bundle's files, one a line
"""
import json
import mimetypes
import os
import sys


def dist_dir(settings_dir):
    with open(os.path.join(settings_dir, "shell.json"), encoding="utf-8") as f:
        shell = json.load(f)
    return os.path.normpath(os.path.join(settings_dir, shell.get("dist_dir", "../dist")))


def dist_files(settings_dir):
    root = dist_dir(settings_dir)
    found = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            found.append(os.path.join(folder, name))
    return root, found


def c_bytes(data):
    rows = []
    for i in range(0, len(data), 24):
        rows.append(",".join(str(b) for b in data[i:i + 24]))
    return "{" + ",\n".join(rows) + ("," if rows else "") + "0}"


def cxx_string(text):
    return json.dumps(text)  # a JSON string is a valid C++ narrow literal for printable text


def main(argv):
    if argv[1] == "--list-deps":
        for path in dist_files(argv[2])[1]:
            print(path)
        return 0
    settings_dir, scripts_dir, out = argv[1], argv[2], argv[3]
    read = lambda *p: open(os.path.join(*p), "rb").read()
    kova = read(settings_dir, "kova.json")
    shell_doc = read(settings_dir, "shell.json")
    shell = json.loads(shell_doc)
    hosts = json.loads(read(settings_dir, "page-hosts.json"))
    icon = read(settings_dir, shell.get("tray_icon", {}).get("path", "png/icon_512.png"))
    event = read(scripts_dir, "event.js").decode("utf-8")
    event = event.replace("__EXTERNAL_DOWNLOAD_HOSTS__", json.dumps(hosts["external_download_hosts"]))
    event = event.replace("__EXTERNAL_TARGET_HOSTS__", json.dumps(hosts["external_target_hosts"]))
    blobs = {
        "kova_config_document": kova,
        "shell_settings_document": shell_doc,
        "component_script": read(scripts_dir, "component.js"),
        "event_script": event.encode("utf-8"),
        "style_script": read(scripts_dir, "style.js"),
        "icon_png": icon,
    }
    root, files = dist_files(settings_dir)

    lines = ['#include "app/embedded.h"', "", "namespace zorvane::embedded {", "namespace {"]
    for name, data in blobs.items():
        lines.append(f"const unsigned char {name}_bytes[] = {c_bytes(data)};")
    for i, path in enumerate(files):
        lines.append(f"const unsigned char asset_{i}_bytes[] = {c_bytes(read(path))};")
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
    lines.append(f"  s.product_name = {cxx_string(shell.get('product_name', ''))};")
    lines.append(f"  s.version = {cxx_string(shell.get('version', ''))};")
    lines.append(f"  s.identifier = {cxx_string(shell.get('identifier', ''))};")
    for rule in shell.get("remote_access", []):
        windows = ", ".join(cxx_string(w) for w in rule.get("windows", []))
        lines.append(f"  s.remote_access.push_back({{{cxx_string(rule.get('domain', ''))}, {{{windows}}}}});")
    lines.append(f"  s.icon_png = {{icon_png_bytes, {len(icon)}}};")
    for i, path in enumerate(files):
        key = "/" + os.path.relpath(path, root).replace(os.sep, "/")
        mime = mimetypes.guess_type(path)[0] or "application/octet-stream"
        size = os.path.getsize(path)
        lines.append(f"  s.assets.push_back({{{cxx_string(key)}, {cxx_string(mime)}, {{asset_{i}_bytes, {size}}}}});")
    lines.append("  return s;")
    lines.append("}")
    lines.append("}  // namespace zorvane::embedded")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
