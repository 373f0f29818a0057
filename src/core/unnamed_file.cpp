#include "core/unnamed_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

#include "core/check_file_or_append.h"
#include "util/os_error.h"

namespace zorvane {
namespace {

Failure os_failure(int error_number = errno) {
  return Failure{os_error_text(error_number)};
}

// The longest name the folder's file system takes.
std::size_t longest_name_in(int folder) {
  long longest = fpathconf(folder, _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : SIZE_MAX;
}

// The first name of `name`'s numbered sequence that nothing in the folder has; links are
// followed as check_file_or_append does.
std::string free_name_in(int folder, std::string name) {
  struct stat status {};
  std::size_t longest = longest_name_in(folder);
  while (fstatat(folder, name.c_str(), &status, 0) == 0) name = numbered_file_name(name, longest);
  return name;
}

constexpr std::string_view partial_prefix = ".zorvane-download-";
constexpr std::string_view partial_suffix = ".part";
// The web view writes a download to a file of its own next to the destination first.
constexpr std::string_view engine_suffix = ".wkdownload";

// A partial file's name carries the process that writes it, so that a later start can tell
// the files of a process that is gone from those of one that still runs.
std::string new_partial_name(std::random_device& random) {
  return std::string(partial_prefix) + std::to_string(getpid()) + "-" + std::to_string(random()) +
         std::to_string(random()) + std::string(partial_suffix);
}

// The writer of `name` when it is a partial file name of this program (with or without the
// web view's suffix), else 0.
pid_t partial_file_owner(std::string_view name) {
  if (name.size() > engine_suffix.size() && name.ends_with(engine_suffix)) name.remove_suffix(engine_suffix.size());
  if (!name.starts_with(partial_prefix) || !name.ends_with(partial_suffix)) return 0;
  name = name.substr(partial_prefix.size(), name.size() - partial_prefix.size() - partial_suffix.size());
  std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size() || dash > 9) return 0;
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return 0;
  return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

// A hidden name nobody else uses, created exclusively.
Outcome<UniqueFd> create_hidden_file(int folder, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = new_partial_name(random);
    int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EEXIST) return os_failure();
  }
  return os_failure(EEXIST);
}

// Links the file under `name`; fails with EEXIST when the name is taken.
int link_once(UnnamedFile& file, const std::string& name) {
  if (!file.temporary_name.empty()) {
    if (linkat(file.folder.get(), file.temporary_name.c_str(), file.folder.get(), name.c_str(), 0) == 0) {
      unlinkat(file.folder.get(), file.temporary_name.c_str(), 0);
      return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
    // File systems without hard links can still rename without replacing.
    if (renameat2(file.folder.get(), file.temporary_name.c_str(), file.folder.get(), name.c_str(), RENAME_NOREPLACE) ==
        0) {
      return 0;
    }
    return errno;
  }
  // Linking by descriptor needs a privilege that the /proc path does not.
  std::string self = "/proc/self/fd/" + std::to_string(file.file.get());
  if (linkat(AT_FDCWD, self.c_str(), file.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  if (linkat(file.file.get(), "", file.folder.get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

}  // namespace

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : folder_path(std::move(other.folder_path)),
      folder(std::move(other.folder)),
      file(std::move(other.file)),
      temporary_name(std::exchange(other.temporary_name, {})) {}

UnnamedFile::~UnnamedFile() {
  if (folder && !temporary_name.empty()) unlinkat(folder.get(), temporary_name.c_str(), 0);
}

Outcome<UnnamedFile> create_unnamed_file(const std::filesystem::path& folder) {
  UnnamedFile file;
  file.folder_path = folder;
  file.folder = UniqueFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!file.folder) return os_failure();
  file.file = UniqueFd(openat(file.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file.file) return file;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return os_failure();
  auto hidden = create_hidden_file(file.folder.get(), file.temporary_name);
  if (!hidden) return Failure{hidden.failure()};
  file.file = std::move(hidden).value();
  return file;
}

Outcome<> check_name_length(const UnnamedFile& file, std::string_view name) {
  if (name.size() > longest_name_in(file.folder.get())) return os_failure(ENAMETOOLONG);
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
    name = free_name_in(file.folder.get(), numbered_file_name(name, longest_name_in(file.folder.get())));
  }
  file.temporary_name.clear();
  file.file = UniqueFd();
  return file.folder_path / name;
}

Outcome<std::filesystem::path> create_partial_file(const std::filesystem::path& folder, std::string_view final_name) {
  UniqueFd opened(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return os_failure();
  if (final_name.size() > longest_name_in(opened.get())) return os_failure(ENAMETOOLONG);
  std::string name;
  auto created = create_hidden_file(opened.get(), name);
  if (!created) return Failure{created.failure()};
  return folder / name;
}

Outcome<std::filesystem::path> name_partial_file(const std::filesystem::path& partial, std::string name) {
  UnnamedFile file;
  file.folder_path = partial.parent_path();
  file.temporary_name = partial.filename().string();
  file.folder = UniqueFd(open(file.folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!file.folder) {
    int error = errno;
    unlink(partial.c_str());
    return os_failure(error);
  }
  return link_under_free_name(file, std::move(name));
}

Outcome<int> remove_stale_partial_files(const std::filesystem::path& folder) {
  UniqueFd opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!opened) return os_failure();
  struct CloseDir {
    void operator()(DIR* listing) const { closedir(listing); }
  };
  std::unique_ptr<DIR, CloseDir> listing(fdopendir(dup(opened.get())));
  if (!listing) return os_failure();
  int removed = 0;
  while (dirent* entry = readdir(listing.get())) {
    pid_t owner = partial_file_owner(entry->d_name);
    if (owner <= 0) continue;
    // A process that still runs (or that this one may not signal) keeps its files.
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat status {};
    if (fstatat(opened.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) continue;
    if (unlinkat(opened.get(), entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}

}  // namespace zorvane
