#pragma once
// The user's folders on Linux, resolved from the environment and the user database.
// Pure functions over an environment lookup, so tests can pass their own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zorvane {

// Returns the variable's value, or nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup process_environment();

// HOME when set and not empty, else the current user's entry in the user database.
std::optional<std::filesystem::path> home_dir(const EnvLookup& env);

// XDG_CONFIG_HOME when it is an absolute path, else home/.config.
std::optional<std::filesystem::path> config_dir(const EnvLookup& env);

// XDG_DATA_HOME / XDG_CACHE_HOME when absolute, else home/.local/share and home/.cache.
std::optional<std::filesystem::path> data_home(const EnvLookup& env);
std::optional<std::filesystem::path> cache_home(const EnvLookup& env);

// XDG_DOWNLOAD_DIR from config/user-dirs.dirs when present, else home/Downloads.
// Never created here.
std::optional<std::filesystem::path> download_dir(const EnvLookup& env);

}  // namespace zorvane
