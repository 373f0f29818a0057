#pragma once
// The program's log. Every module logs under a GLib domain of its own, "zorvane-<module>",
// set with G_LOG_DOMAIN at the top of its source file. Warnings always reach standard error;
// a module's debug lines only when ZORVANE_DEBUG names it ("bridge,downloads" or "all").

#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

// The modules that log, each under the domain "zorvane-<module>".
extern const std::vector<std::string_view> log_modules;

// Whose debug lines are shown, read from the value of ZORVANE_DEBUG.
struct DebugSelection {
  bool all = false;
  std::vector<std::string> modules;  // known module names, each once
  std::vector<std::string> unknown;  // names that are no module, as written
};

// A comma-separated list of module names (spaces around a name and empty entries ignored);
// "all" selects every module. Names are compared exactly.
DebugSelection parse_debug_selection(std::string_view text);

// Whether debug lines of the log domain `domain` are selected.
bool debug_selected(const DebugSelection& selection, std::string_view domain);

// Installs the program's log writer: the debug lines ZORVANE_DEBUG selects, everything else as
// GLib's default writer has it, all on standard error. Once, at the start of the program; a
// name in ZORVANE_DEBUG that is no module gets a warning listing the modules.
void install_log_writer();

}  // namespace zorvane
