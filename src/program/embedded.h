#pragma once
// What the build embeds from its settings folder and from page-scripts/. The definitions
// are generated for each program by cmake/embed.py.

#include <string_view>
#include <vector>

#include "shell/settings.h"

namespace zorvane::embedded {

extern const std::string_view kova_config_document;
extern const std::string_view shell_settings_document;
extern const std::string_view component_script;
extern const std::string_view event_script;
extern const std::string_view style_script;

// The shell's start-up settings: identity, icon, remote access rule and asset bundle.
shell::Settings compiled_shell_settings();

// The files kova.json's `inject` lists, in its order.
std::vector<shell::InjectedFile> injected_files();

}  // namespace zorvane::embedded
