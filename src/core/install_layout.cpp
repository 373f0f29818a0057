/*
 * Derives the candidate folders for the web process extension and the translation catalogues from
 * the executable's path alone, the build-tree folder first.
 */
#include "core/install_layout.h"

namespace zorvane {

std::vector<std::filesystem::path> extension_folders(const std::filesystem::path& executable,
                                                     std::string_view application_id) {
  std::filesystem::path folder = executable.parent_path();
  // For /opt/x/bin/app and id a.b this gives /opt/x/bin/webext, then /opt/x/lib/a.b/webext.
  return {folder / "webext", folder.parent_path() / "lib" / std::filesystem::path(application_id) / "webext"};
}

std::vector<std::filesystem::path> locale_folders(const std::filesystem::path& executable,
                                                  std::string_view application_id) {
  std::filesystem::path folder = executable.parent_path();
  return {folder / "locale", folder.parent_path() / "share" / std::filesystem::path(application_id) / "locale"};
}

}  // namespace zorvane
