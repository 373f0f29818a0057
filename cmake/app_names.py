"""The rules for an app's names, shared by the build (app_files.py) and scripts/new-app, so a
settings folder that one accepts the other accepts too.

The product name names the app's data folder (~/.config/<product name>) as well as its
window and menu items; the identifier names its folders and, made a valid application id,
everything it installs."""
import re
import unicodedata


class NameRefused(ValueError):
    pass


def check_product_name(text):
    """The product name without surrounding spaces: not empty, no control characters (nor a
    line or paragraph separator), and usable as a folder name: no '/', not '.' or '..'."""
    name = text.strip()
    if not name:
        raise NameRefused("the name is empty")
    if any(unicodedata.category(c) == "Cc" or c in "\u2028\u2029" for c in name):
        raise NameRefused(f"the name {name!r} holds control characters")
    if "/" in name or name in (".", ".."):
        raise NameRefused(f"the name {name!r} cannot name a folder (a '/', or '.' or '..')")
    return name


def is_valid_application_id(text):
    """GLib's rules for an application id (g_application_id_is_valid)."""
    if not text or len(text) > 255 or text.startswith(".") or "." not in text:
        return False
    return all(re.fullmatch(r"[A-Za-z_-][A-Za-z0-9_-]*", element) for element in text.split("."))


def application_id(identifier):
    """The identifier as a valid application id: dot-separated parts of ASCII letters, digits,
    '_' and '-', none empty or starting with a digit, at least two, at most 255 characters.
    Another character becomes '_' and a part starting with a digit gets a leading '_' (the
    D-Bus convention: com.kova.675437 -> com.kova._675437); a valid identifier is unchanged."""
    parts = [part for part in identifier.split(".") if part]
    if len(parts) < 2:
        raise NameRefused(f'identifier "{identifier}": needs at least two dot-separated parts, such as com.example.app')
    fixed = []
    for part in parts:
        part = re.sub(r"[^A-Za-z0-9_-]", "_", part)
        if part[0].isdigit():
            part = "_" + part
        fixed.append(part)
    result = ".".join(fixed)
    if len(result) > 255:
        raise NameRefused(f'identifier "{identifier}": longer than 255 characters')
    return result
