#pragma once
// Where the program finds its own files, from its own location only: never from the current
// folder or the environment, so a relocated or unpacked install works and nothing outside it
// can slip a module into the page process.

#include <filesystem>
#include <string_view>
#include <vector>

namespace zorvane {

// The folders that may hold the web process extension, in order: `webext` beside the program
// (the build tree), then lib/<application id>/webext beside the program's bin folder (an
// install under any prefix).
std::vector<std::filesystem::path> extension_folders(const std::filesystem::path& executable,
                                                     std::string_view application_id);

// The folders that may hold the translation catalogues (<language>/LC_MESSAGES/<domain>.mo),
// in order: `locale` beside the program (the build tree), then share/<application id>/locale
// beside the program's bin folder. The application id keeps apps for different sites, which
// carry the same text domain, from installing the same files.
std::vector<std::filesystem::path> locale_folders(const std::filesystem::path& executable,
                                                  std::string_view application_id);

}  // namespace zorvane
