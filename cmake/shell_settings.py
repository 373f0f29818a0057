"""The strict reader of a settings folder's shell.json, for the build's tools.

It keeps the rules of the program's own reader (src/core/kova_config.cpp, parse_shell_settings)
so that the build refuses every document the program would refuse: one JSON value of UTF-8
text and nothing after it, no key twice in one object, no NaN or Infinity, no unpaired
surrogate escape, and for each key the build or the program reads, the right type. Missing
keys take their defaults; keys nobody reads are skipped. tests/support/shell_json_cases.json
holds the cases both readers are tested with.
"""
import json
import os

DEFAULT_ICON = "png/icon_512.png"
DEFAULT_DIST_DIR = "../dist"


class SettingsError(Exception):
    pass


def _refuse_constant(name):
    raise SettingsError(f"{name} is not a JSON number")


def _finite_number(text):
    # The program's reader refuses a number too large for a double; Python would make it
    # infinity (a float) or keep it exactly (an integer).
    number = float(text)
    if number in (float("inf"), float("-inf")):
        raise SettingsError(f"number overflow parsing '{text}'")
    return number


def _integer(text):
    _finite_number(text)
    return int(text)


def _object_without_repeats(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise SettingsError(f"duplicate key `{key}`")
        seen[key] = value
    return seen


def _check_strings(value):
    """Python keeps an unpaired surrogate escape ("\\ud800") as a lone code point; the program's
    reader refuses it, as no UTF-8 text can hold it."""
    if isinstance(value, str):
        try:
            value.encode("utf-8")
        except UnicodeEncodeError:
            raise SettingsError("a string holds an unpaired surrogate escape")
    elif isinstance(value, dict):
        for key, item in value.items():
            _check_strings(key)
            _check_strings(item)
    elif isinstance(value, list):
        for item in value:
            _check_strings(item)


def parse_json(data):
    """One JSON value from bytes (or text), with the strict rules above."""
    if isinstance(data, bytes):
        try:
            data = data.decode("utf-8")
        except UnicodeDecodeError as error:
            raise SettingsError(f"not UTF-8 text: {error}")
    if data.startswith("\ufeff"):
        data = data[1:]
    try:
        value = json.loads(data, object_pairs_hook=_object_without_repeats, parse_constant=_refuse_constant,
                           parse_float=_finite_number, parse_int=_integer)
    except ValueError as error:
        raise SettingsError(str(error))
    except RecursionError:
        raise SettingsError("nested too deeply")
    _check_strings(value)
    return value


_TYPE_NAMES = {str: "a string", bool: "a boolean", list: "an array", dict: "an object"}


def _typed(value, kind, where):
    # bool is a subclass of int in Python, but no number is read here.
    if not isinstance(value, kind):
        raise SettingsError(f"invalid type for `{where}`: expected {_TYPE_NAMES[kind]}")
    return value


def _optional(document, key, kind, default, where=""):
    if key not in document:
        return default
    return _typed(document[key], kind, f"{where}.{key}" if where else key)


def _required(document, key, kind, where):
    if key not in document:
        raise SettingsError(f"missing key `{where}.{key}`")
    return _typed(document[key], kind, f"{where}.{key}")


def parse(data):
    """The shell settings as a dict: product_name, version, identifier (None when missing),
    remote_access (a list of {domain, windows, shell_api}), icon_path and dist_dir (relative to
    the settings folder)."""
    document = _typed(parse_json(data), dict, "document")
    rules = []
    for i, rule in enumerate(_optional(document, "remote_access", list, [])):
        where = f"remote_access[{i}]"
        _typed(rule, dict, where)
        windows = _required(rule, "windows", list, where)
        for j, label in enumerate(windows):
            _typed(label, str, f"{where}.windows[{j}]")
        rules.append({
            "domain": _required(rule, "domain", str, where),
            "windows": windows,
            "shell_api": _optional(rule, "shell_api", bool, True, where),
        })
    tray_icon = _optional(document, "tray_icon", dict, {})
    return {
        "product_name": _optional(document, "product_name", str, None),
        "version": _optional(document, "version", str, None),
        "identifier": _optional(document, "identifier", str, None),
        "remote_access": rules,
        "icon_path": _optional(tray_icon, "path", str, DEFAULT_ICON, "tray_icon"),
        "dist_dir": _optional(document, "dist_dir", str, DEFAULT_DIST_DIR),
    }


def read(settings_dir):
    """parse() of SETTINGS_DIR/shell.json; a failure names the file."""
    path = os.path.join(settings_dir, "shell.json")
    try:
        with open(path, "rb") as f:
            data = f.read()
        return parse(data)
    except OSError as error:
        raise SettingsError(f"{path}: {error.strerror}")
    except SettingsError as error:
        raise SettingsError(f"{path}: {error}")
