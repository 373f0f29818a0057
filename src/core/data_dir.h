#pragma once
// The program's data directory: configuration folder / product name, created empty once.

#include <filesystem>

#include "core/config.h"
#include "core/user_dirs.h"
#include "util/outcome.h"

namespace zorvane {

// Resolves and, when nothing is there yet, creates the data directory. A failure carries the
// fatal message; its text is empty when the settings hold no product name.
Outcome<std::filesystem::path> prepare_data_dir(ShellSettings settings, const EnvLookup& env);

// The same for this process; stops the program on failure.
std::filesystem::path get_data_dir(ShellSettings settings);

}  // namespace zorvane
