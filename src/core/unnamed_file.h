#pragma once
// New files in a folder that appear there only once complete, under a name that was free,
// and never through a symbolic link. The content goes to a file without a name (O_TMPFILE,
// or a hidden temporary name where the file system has no unnamed files) and is then linked
// under the first free name; linking never replaces an entry, so a name another writer took
// meanwhile is passed over. A file dropped before it is linked leaves nothing behind.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "util/outcome.h"
#include "util/unique_fd.h"

namespace zorvane {

struct UnnamedFile {
  std::filesystem::path folder_path;
  UniqueFd folder;  // held open, so the link lands in the folder that was opened
  UniqueFd file;
  std::string temporary_name;  // empty for an O_TMPFILE file, and once linked

  UnnamedFile() = default;
  UnnamedFile(UnnamedFile&&) noexcept;
  UnnamedFile& operator=(UnnamedFile&&) = delete;
  ~UnnamedFile();  // removes the temporary name of a file never linked
};

// Opens `folder` (which must exist; it is never created) and a new file without a name in it,
// with the default permissions for new files (0666 less the umask).
Outcome<UnnamedFile> create_unnamed_file(const std::filesystem::path& folder);

// Fails with the system's "File name too long" when `name` cannot be a name in the folder.
Outcome<> check_name_length(const UnnamedFile& file, std::string_view name);

// Appends all of `bytes` to the file.
Outcome<> write_all(UnnamedFile& file, std::span<const std::uint8_t> bytes);

// Gives the file the first free name of `name`'s numbered sequence in its folder (see
// check_file_or_append) and closes it; returns the full path. The file keeps no name when
// this fails.
Outcome<std::filesystem::path> link_under_free_name(UnnamedFile& file, std::string name);

// Partial files, for a writer that needs a path to write to (the web view's own downloads):
// an empty file created exclusively in `folder` under a hidden name plainly this program's
// and carrying the writing process, ".zorvane-download-<pid>-<random>.part" (also the name
// of an unnamed file where the file system has none). Fails with "File name too long" when
// `final_name` could never be given to it.
Outcome<std::filesystem::path> create_partial_file(const std::filesystem::path& folder, std::string_view final_name);

// Gives the completed partial file the first free name of `name`'s numbered sequence in its
// folder, never replacing an entry; returns the full path. The partial name is gone either way.
Outcome<std::filesystem::path> name_partial_file(const std::filesystem::path& partial, std::string name);

// Removes the partial files in `folder` (with or without the web view's ".wkdownload" suffix)
// whose writing process no longer runs: what a process that was killed left behind. Only
// regular files named exactly so are touched. Returns how many were removed.
Outcome<int> remove_stale_partial_files(const std::filesystem::path& folder);

}  // namespace zorvane
