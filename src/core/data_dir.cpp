#include "core/data_dir.h"

#include <sys/stat.h>

#include "util/fatal.h"

namespace zorvane {
namespace fs = std::filesystem;

Outcome<fs::path> prepare_data_dir(ShellSettings settings, const EnvLookup& env) {
  if (!settings.product_name) return Failure{""};
  auto config = config_dir(env);
  if (!config) return Failure{"Failed to get data dirname"};
  fs::path dir = *config / *settings.product_name;

  struct stat info {};
  if (stat(dir.c_str(), &info) == 0) return dir;  // whatever is there is accepted
  // A fresh account may have no configuration folder yet: make that one level (private, as
  // the desktop does), but never the home folder above it.
  if (stat(config->c_str(), &info) != 0) mkdir(config->c_str(), 0700);
  if (mkdir(dir.c_str(), 0777) != 0) return Failure{"Can't create dir " + dir.string()};
  return dir;
}

fs::path get_data_dir(ShellSettings settings) {
  auto dir = prepare_data_dir(std::move(settings), process_environment());
  if (!dir) {
    if (dir.failure().empty()) fatal_without_text();
    fatal(dir.failure());
  }
  return std::move(dir).value();
}

}  // namespace zorvane
