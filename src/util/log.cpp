// Decides which debug lines the program shows on standard error. install_log_writer parses
// ZORVANE_DEBUG once into a DebugSelection and registers write_log with it as user data. It also
// warns about every unknown name. For each message, write_log finds the GLib domain and asks
// debug_selected whether to print the line itself; anything it does not print goes to GLib's
// default writer. parse_debug_selection and debug_selected are plain functions over text and the
// module list, shared by both paths.
#define G_LOG_DOMAIN "zorvane-log"

#include "util/log.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zorvane {
namespace {

constexpr std::string_view domain_prefix = "zorvane-";

// Strips spaces and tabs at both ends, so " bridge\t" gives "bridge"; an all-blank entry gives an
// empty view, which the parser skips.
std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  // The DebugSelection registered by install_log_writer; GLib's destroy notify frees it.
  const auto& selection = *static_cast<const DebugSelection*>(data);
  if ((level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO)) != 0) {
    std::string_view domain;
    // A negative length marks a NUL-terminated value. With no GLIB_DOMAIN field the domain stays
    // empty, and debug_selected rejects it.
    for (gsize i = 0; i < count; ++i) {
      if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].value != nullptr) {
        domain = fields[i].length < 0 ? std::string_view(static_cast<const char*>(fields[i].value))
                                      : std::string_view(static_cast<const char*>(fields[i].value),
                                                         static_cast<std::size_t>(fields[i].length));
      }
    }
    // Selected lines are printed here whatever G_MESSAGES_DEBUG says, and flushed so each appears
    // at once.
    if (debug_selected(selection, domain)) {
      gboolean color = g_log_writer_supports_color(fileno(stderr));
      g_autofree gchar* line = g_log_writer_format_fields(level, fields, count, color);
      std::fprintf(stderr, "%s\n", line);
      std::fflush(stderr);
      return G_LOG_WRITER_HANDLED;
    }
  }
  // Other levels, and other libraries' debug lines (G_MESSAGES_DEBUG), as GLib has them.
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

// Each name must equal the part after "zorvane-" in a module's G_LOG_DOMAIN. A module missing here
// is reported as unknown when named, and is not covered by "all".
const std::vector<std::string_view> log_modules = {
    "app",     "assets",   "badge",         "bridge",       "callbacks", "downloads",    "instance",
    "log",     "menu",     "notifications", "permissions",  "popup",     "print",        "recovery",
    "routing", "spelling", "tray",          "user-content", "window",    "window-state",
};

DebugSelection parse_debug_selection(std::string_view text) {
  DebugSelection selection;
  // Each pass takes the text up to the next comma; the last entry empties `text` and ends the
  // loop. "bridge, ,bridge,foo" gives modules {"bridge"} and unknown {"foo"}: the blank entry is
  // skipped and the repeat dropped.
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view name = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (name.empty()) continue;
    if (name == "all") {
      selection.all = true;
    } else if (std::find(log_modules.begin(), log_modules.end(), name) == log_modules.end()) {
      selection.unknown.emplace_back(name);
    } else if (std::find(selection.modules.begin(), selection.modules.end(), name) == selection.modules.end()) {
      selection.modules.emplace_back(name);
    }
  }
  return selection;
}

bool debug_selected(const DebugSelection& selection, std::string_view domain) {
  // "zorvane-bridge" gives module "bridge"; any domain without the prefix, the empty one included,
  // is never selected.
  if (!domain.starts_with(domain_prefix)) return false;
  std::string_view module = domain.substr(domain_prefix.size());
  // Even with "all", a domain such as "zorvane-other" whose suffix is not a listed module stays
  // unselected.
  if (selection.all) return std::find(log_modules.begin(), log_modules.end(), module) != log_modules.end();
  return std::find(selection.modules.begin(), selection.modules.end(), module) != selection.modules.end();
}

void install_log_writer() {
  // Everything on standard error, never mixed into what the program prints.
  g_log_writer_default_set_use_stderr(TRUE);
  // An unset variable counts as empty text, which selects nothing.
  const char* value = std::getenv("ZORVANE_DEBUG");
  // Owned by GLib's log from here until the process ends.
  auto* selection = new DebugSelection(parse_debug_selection(value ? value : ""));
  g_log_set_writer_func(write_log, selection, [](gpointer data) { delete static_cast<DebugSelection*>(data); });
  if (!selection->unknown.empty()) {
    std::string known;
    // Builds the list as "app, assets, …" for the warning text.
    for (auto module : log_modules) known += (known.empty() ? "" : ", ") + std::string(module);
    for (const auto& name : selection->unknown) {
      g_warning("ZORVANE_DEBUG: \"%s\" is no module; the modules are: all, %s", name.c_str(), known.c_str());
    }
  }
}

}  // namespace zorvane
