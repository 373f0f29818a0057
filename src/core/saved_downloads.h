#pragma once
// Completed downloads the user may ask to see in the file manager by clicking their toast. The
// page only ever holds a random token for one, never a path, so a page cannot name a file.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "util/outcome.h"

namespace zorvane {

class SavedDownloads {
 public:
  // A new token for `path`.
  std::string add(std::filesystem::path path);
  std::optional<std::filesystem::path> find(const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::filesystem::path> by_token_;
};

// The token of a "show_download" call's argument object, {"token": "..."}.
Outcome<std::string> read_show_download_token(const std::string& arguments_json);

// Shows `file` selected in the file manager (org.freedesktop.FileManager1 ShowItems on the
// session bus), else opens its folder with the default application. Blocks: a worker's call.
Outcome<> show_in_file_manager(const std::filesystem::path& file);

}  // namespace zorvane
