#pragma once

#include <filesystem>

#include "core/config.h"
#include "shell/shell.h"

namespace zorvane {

inline constexpr const char* main_window_label = "kova";

// Builds the main window, hidden, from the first window entry; stops the program with its
// fixed message when there is none, its url type is unknown or the window cannot be built.
shell::WindowRef get_window(const shell::AppHandle& app, KovaConfig config, std::filesystem::path data_dir);

}  // namespace zorvane
