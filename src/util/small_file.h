#pragma once
// Small files the program keeps for itself (window state, site permissions): read only when
// they are what they should be, and replaced whole so that a failed write keeps the old one.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/outcome.h"

namespace zorvane {

// The bytes of `file` when it is a regular file of at most `limit` bytes. Opened without
// blocking and checked on what was opened, so a FIFO, a device or a file swapped in after a
// look at the path is refused at once; a file that grows past `limit` while read is refused.
Outcome<std::string> read_small_regular_file(const std::filesystem::path& file, std::size_t limit);

// Writes `bytes` to a temporary file beside `file` (created with `mode` before the file-creation
// mask), syncs it and renames it over `file`, creating the folders above it. On failure the
// temporary file is removed and `file` is untouched.
Outcome<> replace_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode);

}  // namespace zorvane
