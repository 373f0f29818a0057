/*
 * Creates download files that stay out of sight until they get their final name.
 * create_unnamed_file opens the folder as a descriptor anchor and makes an O_TMPFILE file in it.
 * Where that is unsupported, it makes a randomly named hidden file instead. write_all fills the
 * file, and link_under_free_name links it under the first free numbered name and releases it.
 * create_file_under_free_name applies the same naming to an empty file. The destructor of
 * UnnamedFile removes a hidden file that was never linked.
 */
#include "util/unnamed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "util/check_file_or_append.h"
#include "util/os_error.h"

namespace zorvane {
namespace {

// The default argument is evaluated at each call, so errno must still hold the failing call's
// value.
Failure os_failure(int error_number = errno) {
  return Failure{os_error_text(error_number)};
}

// The first name of `name`'s numbered sequence that nothing in the folder has; links are
// followed as check_file_or_append does.
std::string free_name_in(int folder, std::string name) {
  // Any fstatat failure ends the search, including a link pointing nowhere. A name found this way
  // can still be taken, which the linking loops catch through EEXIST.
  struct stat status {};
  while (fstatat(folder, name.c_str(), &status, 0) == 0) name = numbered_file_name(name);
  return name;
}

// Where unnamed files are not supported: a hidden name nobody else uses, created exclusively.
Outcome<UniqueFd> create_hidden_file(int folder, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".zorvane-download-" + std::to_string(random()) + std::to_string(random()) + ".part";
    // O_EXCL with O_NOFOLLOW never opens an existing file or follows a link placed under the name.
    int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EEXIST) return os_failure();
  }
  // Every one of the 100 random names collided.
  return os_failure(EEXIST);
}

// Links the file under `name`; fails with EEXIST when the name is taken.
int link_once(UnnamedFile& file, const std::string& name) {
  if (!file.temporary_name.empty()) {
    // linkat never replaces an existing name; it fails with EEXIST instead. Once linked, the
    // hidden name is removed.
    if (linkat(file.folder.get(), file.temporary_name.c_str(), file.folder.get(), name.c_str(), 0) == 0) {
      unlinkat(file.folder.get(), file.temporary_name.c_str(), 0);
      return 0;
    }
    // These codes mean the file system refuses hard links. Any other code, EEXIST included, goes
    // back to the caller.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    // File systems without hard links can still rename without replacing.
    if (renameat2(file.folder.get(), file.temporary_name.c_str(), file.folder.get(), name.c_str(),
                  RENAME_NOREPLACE) == 0) {
      return 0;
    }
    return errno;
  }
  // Linking by descriptor needs a privilege that the /proc path does not.
  std::string self = "/proc/self/fd/" + std::to_string(file.file.get());
  // The /proc link needs no privilege. ENOENT, as when that path does not exist, falls through to
  // AT_EMPTY_PATH.
  if (linkat(AT_FDCWD, self.c_str(), file.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  if (linkat(file.file.get(), "", file.folder.get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Guards self-move, which would otherwise close the descriptor being kept.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

// Clearing the source's temporary_name keeps its destructor from unlinking the file now tracked
// here.
UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : folder_path(std::move(other.folder_path)),
      folder(std::move(other.folder)),
      file(std::move(other.file)),
      temporary_name(std::exchange(other.temporary_name, {})) {}

UnnamedFile::~UnnamedFile() {
  // Only a hidden file has a name to remove; an O_TMPFILE file that was never linked vanishes when
  // closed.
  if (folder && !temporary_name.empty()) unlinkat(folder.get(), temporary_name.c_str(), 0);
}

Outcome<UnnamedFile> create_unnamed_file(const std::filesystem::path& folder) {
  UnnamedFile file;
  file.folder_path = folder;
  // Every later step works relative to this descriptor, so it stays in the folder opened here.
  file.folder = UniqueFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!file.folder) return os_failure();
  file.file = UniqueFd(openat(file.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file.file) return file;
  // These codes mean O_TMPFILE is not available here; other errors, such as permission, are
  // reported.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return os_failure();
  auto hidden = create_hidden_file(file.folder.get(), file.temporary_name);
  if (!hidden) return Failure{hidden.failure()};
  file.file = std::move(hidden).value();
  return file;
}

Outcome<> check_name_length(const UnnamedFile& file, std::string_view name) {
  // fpathconf gives -1 when there is no limit, and the check is then skipped. With 255, a 300-byte
  // name fails with ENAMETOOLONG.
  long longest = fpathconf(file.folder.get(), _PC_NAME_MAX);
  if (longest > 0 && name.size() > static_cast<std::size_t>(longest)) return os_failure(ENAMETOOLONG);
  return {};
}

Outcome<> write_all(UnnamedFile& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(file.file.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_failure();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Outcome<std::filesystem::path> link_under_free_name(UnnamedFile& file, std::string name) {
  name = free_name_in(file.folder.get(), std::move(name));
  for (;;) {
    int error = link_once(file, name);
    if (error == 0) break;
    if (error != EEXIST) return os_failure(error);
    // Taken since it was tested (by another download, or by a link that cannot be examined).
    name = free_name_in(file.folder.get(), numbered_file_name(name));
  }
  // The file now has its final name; clearing the temporary name stops the destructor from
  // touching that folder entry, and resetting the descriptor closes the file.
  file.temporary_name.clear();
  file.file = UniqueFd();
  return file.folder_path / name;
}

Outcome<std::filesystem::path> create_file_under_free_name(const std::filesystem::path& folder, std::string name) {
  UniqueFd opened(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return os_failure();
  name = free_name_in(opened.get(), std::move(name));
  for (;;) {
    UniqueFd file(openat(opened.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // The descriptor closes on return, leaving only the empty file under its new name.
    if (file) return folder / name;
    if (errno != EEXIST) return os_failure();
    name = free_name_in(opened.get(), numbered_file_name(name));
  }
}

}  // namespace zorvane
