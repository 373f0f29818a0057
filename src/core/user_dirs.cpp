#include "core/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace zorvane {
namespace fs = std::filesystem;

EnvLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

namespace {

std::optional<fs::path> home_from_user_database() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return fs::path(found->pw_dir);
}

std::optional<fs::path> xdg_folder(const EnvLookup& env, const char* variable, const char* fallback) {
  if (auto value = env(variable); value && !value->empty() && (*value)[0] == '/') {
    return fs::path(*value);
  }
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  return *home / fallback;
}

// A value of user-dirs.dirs: "$HOME/Downloads" or "/absolute/path", shell-quoted.
std::optional<fs::path> parse_user_dir_value(std::string value, const fs::path& home) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    unescaped += value[i];
  }
  if (unescaped.rfind("$HOME", 0) == 0) {
    std::string rest = unescaped.substr(5);
    if (!rest.empty() && rest[0] != '/') return std::nullopt;
    while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    return rest.empty() ? home : home / rest;
  }
  if (!unescaped.empty() && unescaped[0] == '/') return fs::path(unescaped);
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> home_dir(const EnvLookup& env) {
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home);
  return home_from_user_database();
}

std::optional<fs::path> config_dir(const EnvLookup& env) {
  return xdg_folder(env, "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> data_home(const EnvLookup& env) {
  return xdg_folder(env, "XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> cache_home(const EnvLookup& env) {
  return xdg_folder(env, "XDG_CACHE_HOME", ".cache");
}

std::optional<fs::path> download_dir(const EnvLookup& env) {
  auto home = home_dir(env);
  if (!home) return std::nullopt;
  if (auto config = config_dir(env)) {
    std::ifstream file(*config / "user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
      const std::string key = "XDG_DOWNLOAD_DIR=";
      auto start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
      auto end = line.find_last_not_of(" \t\r");
      if (auto dir = parse_user_dir_value(line.substr(start + key.size(), end + 1 - start - key.size()), *home)) {
        return dir;
      }
    }
  }
  return *home / "Downloads";
}

}  // namespace zorvane
