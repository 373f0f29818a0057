"""Names and desktop files of one app, taken from its settings folder.

Everything the desktop sees is named after the application id: the settings' identifier, made
a valid D-Bus/GApplication name where it is not one (see `application_id`). It is the GTK
application id (so also the Wayland app id), the desktop id, the icon name, the AppStream id
and the installed program's file name, so apps for different sites never clash.

    app_files.py configure SETTINGS_DIR OUT_DIR
        writes OUT_DIR/app-names.cmake (the names for CMake and CPack),
        OUT_DIR/<id>.metainfo.xml and OUT_DIR/desktop-entry.json (for `desktop`)
    app_files.py desktop OUT_DIR/desktop-entry.json PROGRAM_PATH DESTINATION_FILE
        writes the desktop entry, whose Exec line names the installed program
"""
import datetime
import json
import os
import re
import sys
import urllib.parse
import xml.etree.ElementTree as ET

import app_names
import shell_settings


class SettingsError(Exception):
    pass


def application_id(identifier):
    try:
        return app_names.application_id(identifier)
    except app_names.NameRefused as error:
        raise SettingsError(str(error))


def package_name(identifier):
    """A Debian package name: lowercase letters, digits and + - . only, starting with a letter
    or digit."""
    name = re.sub(r"[^a-z0-9+.-]+", "-", identifier.lower()).strip("-.+")
    if len(name) < 2:
        raise SettingsError(f'identifier "{identifier}": gives no usable package name')
    return name


def site_of(shell, kova):
    """The site the app wraps: the start page's host, else the remote-access domain."""
    windows = kova.get("windows") or [{}]
    start = str(windows[0].get("url", ""))
    parsed = urllib.parse.urlsplit(start)
    if parsed.scheme in ("http", "https") and parsed.hostname:
        return parsed.hostname, start
    rules = shell["remote_access"]
    domain = rules[0]["domain"] if rules else ""
    return domain, (f"https://{domain}/" if domain else "")


def read_settings(settings_dir):
    try:
        shell = shell_settings.read(settings_dir)
    except shell_settings.SettingsError as error:
        raise SettingsError(str(error))
    kova_path = os.path.join(settings_dir, "kova.json")
    try:
        with open(kova_path, "rb") as f:
            kova = json.load(f)
    except (OSError, ValueError) as error:
        raise SettingsError(f"{kova_path}: {error}")

    try:
        product = app_names.check_product_name(shell["product_name"] or "")
    except app_names.NameRefused as error:
        raise SettingsError(f"product_name: {error}")
    version = shell["version"] or ""
    if not re.fullmatch(r"\d+\.\d+\.\d+", version):
        raise SettingsError(f'version "{version}": expected major.minor.patch, such as 1.0.0')
    identifier = shell["identifier"] or ""
    site, homepage = site_of(shell, kova)
    icon = os.path.normpath(os.path.join(settings_dir, shell["icon_path"]))
    summary = f"Desktop app for {site}" if site else "Desktop app for a web site"
    description = (f"{product} opens {site} in a window of its own, with its own sign-in and website data, "
                   "native downloads and a window that comes back where you left it."
                   if site else
                   f"{product} opens one web site in a window of its own, with its own sign-in and website data, "
                   "native downloads and a window that comes back where you left it.")
    return {
        "id": application_id(identifier),
        "identifier": identifier,
        "package": package_name(identifier),
        "product": product,
        "version": version,
        "site": site,
        "homepage": homepage,
        "icon": icon,
        "summary": summary,
        "description": description,
    }


def cmake_string(text):
    # A bracket argument whose '=' count the text does not contain as a closing bracket.
    level = 0
    while "]" + "=" * level + "]" in text:
        level += 1
    return "[" + "=" * level + "[" + text + "]" + "=" * level + "]"


def metainfo(app, date):
    component = ET.Element("component", type="desktop-application")
    ET.SubElement(component, "id").text = app["id"]
    ET.SubElement(component, "metadata_license").text = "CC0-1.0"
    ET.SubElement(component, "name").text = app["product"]
    ET.SubElement(component, "summary").text = app["summary"]
    description = ET.SubElement(component, "description")
    ET.SubElement(description, "p").text = app["description"]
    ET.SubElement(component, "launchable", type="desktop-id").text = app["id"] + ".desktop"
    if app["homepage"]:
        ET.SubElement(component, "url", type="homepage").text = app["homepage"]
    ET.SubElement(component, "content_rating", type="oars-1.1")
    releases = ET.SubElement(component, "releases")
    ET.SubElement(releases, "release", version=app["version"], date=date)
    ET.indent(component)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(component, encoding="unicode") + "\n"


def desktop_value(text):
    # Desktop entry string escapes: a value is one line.
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t").replace("\r", "\\r")


def exec_argument(path):
    """The program's path as the Exec key's one argument, quoted when it needs to be."""
    if re.fullmatch(r"[A-Za-z0-9/._+-]+", path):
        return path
    quoted = re.sub(r'(["`$\\])', r"\\\1", path)
    return '"' + quoted + '"'


def desktop_entry(app, program):
    lines = [
        "[Desktop Entry]",
        "Type=Application",
        f"Name={desktop_value(app['product'])}",
        f"Comment={desktop_value(app['summary'])}",
        # A launcher or file manager passes an address of the site to open.
        f"Exec={desktop_value(exec_argument(program))} %u",
        f"Icon={app['id']}",
        "Terminal=false",
        "Categories=Network;",
        # The window's WM_CLASS class (and its Wayland app id) is the application id.
        f"StartupWMClass={app['id']}",
        "StartupNotify=true",
    ]
    return "\n".join(lines) + "\n"


def write(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def configure(settings_dir, out_dir):
    app = read_settings(settings_dir)
    os.makedirs(out_dir, exist_ok=True)
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    today = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).date()
             if epoch and epoch.isdigit() else datetime.date.today())
    write(os.path.join(out_dir, app["id"] + ".metainfo.xml"), metainfo(app, today.isoformat()))
    write(os.path.join(out_dir, "desktop-entry.json"), json.dumps(app))
    names = {
        "ZORVANE_APP_ID": app["id"],
        "ZORVANE_APP_PACKAGE": app["package"],
        "ZORVANE_APP_PRODUCT": app["product"],
        "ZORVANE_APP_VERSION": app["version"],
        "ZORVANE_APP_SITE": app["site"],
        "ZORVANE_APP_HOMEPAGE": app["homepage"],
        "ZORVANE_APP_ICON": app["icon"],
        "ZORVANE_APP_SUMMARY": app["summary"],
        "ZORVANE_APP_DESCRIPTION": app["description"],
    }
    write(os.path.join(out_dir, "app-names.cmake"),
          "".join(f"set({key} {cmake_string(value)})\n" for key, value in names.items()))


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "configure":
            configure(argv[2], argv[3])
        elif len(argv) == 5 and argv[1] == "desktop":
            with open(argv[2], encoding="utf-8") as f:
                app = json.load(f)
            os.makedirs(os.path.dirname(argv[4]) or ".", exist_ok=True)
            write(argv[4], desktop_entry(app, argv[3]))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except SettingsError as error:
        print(f"settings: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
