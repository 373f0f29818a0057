#pragma once
// Loading the two embedded documents: the application configuration and the shell settings.

#include <string_view>
#include <utility>

#include "core/config.h"
#include "util/outcome.h"

namespace zorvane {

Outcome<KovaConfig> parse_kova_config(std::string_view document);
Outcome<ShellSettings> parse_shell_settings(std::string_view document);

// Both documents, in order; the failure text is the program's fatal message
// ("Failed to parse kova config: ..." or "Failed to parse shell config: ...").
Outcome<std::pair<KovaConfig, ShellSettings>> load_kova_config(std::string_view kova_document,
                                                               std::string_view shell_document);

// The embedded documents; stops the program with the message above when either is malformed.
std::pair<KovaConfig, ShellSettings> get_kova_config();

}  // namespace zorvane
