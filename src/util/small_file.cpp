/*
 * Reads and replaces the program's small private files with POSIX calls, reporting each error as a
 * Failure text from os_error_text. Reading opens the file without blocking, checks type and size
 * on the opened descriptor, then reads to the end. The size limit is checked again after every
 * chunk. Replacing writes a unique temporary sibling through write_all_and_sync, closes it, and
 * renames it over the target.
 */
#include "util/small_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "util/os_error.h"
#include "util/unique_fd.h"

namespace zorvane {
namespace {

// write may take only part of the bytes, so it loops and retries on EINTR. The fsync makes the
// data durable before the rename in replace_file makes it visible.
Outcome<> write_all_and_sync(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Failure{os_error_text(errno)};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (fsync(fd) != 0) return Failure{os_error_text(errno)};
  return {};
}

}  // namespace

Outcome<std::string> read_small_regular_file(const std::filesystem::path& file, std::size_t limit) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer: start-up would never finish.
  UniqueFd fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return Failure{os_error_text(errno)};
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return Failure{os_error_text(errno)};
  if (!S_ISREG(info.st_mode)) return Failure{"not a regular file"};
  // An early refusal from the size seen at open; the read loop below still enforces the limit.
  if (static_cast<std::uint64_t>(info.st_size) > limit) return Failure{"larger than the file can be"};

  // Read to the end rather than to the size seen: a file that grew meanwhile is still refused
  // once past the limit.
  std::string bytes;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{os_error_text(errno)};
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
    // With limit 5000, the second 4096-byte chunk brings the total to 8192 and the file is
    // refused.
    if (bytes.size() > limit) return Failure{"larger than the file can be"};
  }
}

Outcome<> replace_file(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return Failure{error.message()};

  std::string temporary = file.string() + ".XXXXXX";
  // The XXXXXX becomes a unique name in the same folder, so the rename stays within one file
  // system.
  int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, static_cast<int>(mode));
  if (fd < 0) return Failure{os_error_text(errno)};
  auto written = write_all_and_sync(fd, bytes);
  // A close error replaces only a success, so an earlier failure text is kept.
  if (close(fd) != 0 && written) written = Failure{os_error_text(errno)};
  if (written && std::rename(temporary.c_str(), file.c_str()) != 0) written = Failure{os_error_text(errno)};
  if (!written) g_unlink(temporary.c_str());
  return written;
}

}  // namespace zorvane
