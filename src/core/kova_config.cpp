/*
 * Parses two JSON documents, the main config and the shell settings, into KovaConfig and
 * ShellSettings with the json_document helpers, each parse wrapped by read_record into an Outcome.
 * The readers build a path as they descend, such as windows[2] or remote_access[0].windows[1], and
 * hand it to every check so that an error names the value at fault. load_kova_config runs both
 * parses in order and prefixes a failure with the document it came from.
 */
#include "core/kova_config.h"

#include "util/json_document.h"

namespace zorvane {
namespace {

using nlohmann::json;
using namespace json_document;

// One reader serves all three platform keys, so string and boolean settings share this code; the
// value itself must be a JSON object.
template <class T, class ReadValue>
PlatformSpecific<T> read_platform_specific(const json& object, const std::string& where, ReadValue read_value) {
  expect_object(object, where);
  return PlatformSpecific<T>{
      .macos = read_value(object, where, "macos"),
      .linux = read_value(object, where, "linux"),
      .windows = read_value(object, where, "windows"),
  };
}

// Unlike the shell settings below, no window member is checked for presence first; each goes
// straight to its reader with the window's path.
WindowConfig read_window(const json& object, const std::string& where) {
  expect_object(object, where);
  return WindowConfig{
      .url = read_string(object, where, "url"),
      .transparent = read_bool(object, where, "transparent"),
      .fullscreen = read_bool(object, where, "fullscreen"),
      .width = read_number(object, where, "width"),
      .height = read_number(object, where, "height"),
      .resizable = read_bool(object, where, "resizable"),
      .url_type = read_string(object, where, "url_type"),
  };
}

// Absence gives nullopt, but a present member of any type is still handed to read_string.
std::optional<std::string> read_optional_string(const json& object, std::string_view where, const char* key) {
  if (!object.contains(key)) return std::nullopt;
  return read_string(object, where, key);
}

RemoteAccessRule read_rule(const json& object, const std::string& where) {
  expect_object(object, where);
  RemoteAccessRule rule;
  // The windows list is looked up with member; each entry must be a string, and the error names
  // its index, such as remote_access[0].windows[1].
  const json& windows = member(object, where, "windows");
  expect_array(windows, where + ".windows");
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (!windows[i].is_string()) {
      throw ReadError{"invalid type for `" + where + ".windows[" + std::to_string(i) + "]`: expected a string, found " +
                      windows[i].type_name()};
    }
    rule.windows.push_back(windows[i].get<std::string>());
  }
  rule.domain = read_string(object, where, "domain");
  // shell_api is read only when present; otherwise the rule keeps its default.
  if (object.contains("shell_api")) rule.shell_api = read_bool(object, where, "shell_api");
  return rule;
}

// Only a list of strings names files; the build embeds them (cmake/embed.py) under the same rule.
std::vector<std::string> read_inject(const json& root) {
  // Unlike the other members, a missing inject, a non-array or any non-string entry yields an
  // empty list rather than an error: ["a.js", 3] gives no paths at all.
  auto found = root.find("inject");
  if (found == root.end() || !found->is_array()) return {};
  std::vector<std::string> paths;
  for (const json& entry : *found) {
    if (!entry.is_string()) return {};
    paths.push_back(entry.get<std::string>());
  }
  return paths;
}

}  // namespace

Outcome<KovaConfig> parse_kova_config(std::string_view document) {
  return read_record<KovaConfig>(document, [](const json& root) {
    expect_object(root, "");
    KovaConfig config;
    const json& windows = member(root, "", "windows");
    expect_array(windows, "windows");
    for (std::size_t i = 0; i < windows.size(); ++i) {
      config.windows.push_back(read_window(windows[i], "windows[" + std::to_string(i) + "]"));
    }
    // user_agent, menu and system_tray are looked up with member and read with the reader for
    // their value type.
    config.user_agent = read_platform_specific<std::string>(member(root, "", "user_agent"), "user_agent", read_string);
    config.menu = read_platform_specific<bool>(member(root, "", "menu"), "menu", read_bool);
    config.system_tray = read_platform_specific<bool>(member(root, "", "system_tray"), "system_tray", read_bool);
    config.inject = read_inject(root);
    return config;
  });
}

Outcome<ShellSettings> parse_shell_settings(std::string_view document) {
  return read_record<ShellSettings>(document, [](const json& root) {
    expect_object(root, "");
    ShellSettings settings;
    settings.product_name = read_optional_string(root, "", "product_name");
    settings.version = read_optional_string(root, "", "version");
    settings.identifier = read_optional_string(root, "", "identifier");
    // remote_access, tray_icon and dist_dir are optional; when present, remote_access must be an
    // array and tray_icon an object.
    if (root.contains("remote_access")) {
      const json& rules = member(root, "", "remote_access");
      expect_array(rules, "remote_access");
      for (std::size_t i = 0; i < rules.size(); ++i) {
        settings.remote_access.push_back(read_rule(rules[i], "remote_access[" + std::to_string(i) + "]"));
      }
    }
    if (root.contains("tray_icon")) {
      const json& icon = member(root, "", "tray_icon");
      expect_object(icon, "tray_icon");
      // Only the path member of tray_icon is read; without it, icon_path keeps its default.
      if (auto path = read_optional_string(icon, "tray_icon", "path")) settings.icon_path = std::move(*path);
    }
    if (auto dist = read_optional_string(root, "", "dist_dir")) settings.dist_dir = std::move(*dist);
    return settings;
  });
}

Outcome<std::pair<KovaConfig, ShellSettings>> load_kova_config(std::string_view kova_document,
                                                               std::string_view shell_document) {
  // A bad main config is reported first, and the shell document is then not parsed at all.
  auto config = parse_kova_config(kova_document);
  if (!config) return Failure{"Failed to parse kova config: " + config.failure()};
  auto shell = parse_shell_settings(shell_document);
  if (!shell) return Failure{"Failed to parse shell config: " + shell.failure()};
  return std::pair{std::move(config).value(), std::move(shell).value()};
}

}  // namespace zorvane
