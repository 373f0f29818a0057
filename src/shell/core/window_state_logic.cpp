/*
 * Keeps each window's geometry and flags, keyed by label. restore_window_state applies a cached
 * record, or records a new label's current state and shows the window. refresh_window_state reads
 * the window back into its record. The file side reads a size-limited regular file into a cache,
 * and saves by writing the encoded cache to a temporary file renamed over the old one.
 */
#include "shell/core/window_state_logic.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/os_error.h"
#include "util/unnamed_file.h"

namespace zorvane::shell {
namespace {

constexpr const char* log_domain = "zorvane-window-state";

// Stops at the first failed step, so later settings stay unapplied.
Outcome<> apply_record(const WindowStateRecord& record, StatefulWindow& window) {
  if (auto done = window.set_decorated(record.decorated); !done) return done;
  if (auto done = window.set_content_size(record.width, record.height); !done) return done;
  PhysicalPoint position{record.x, record.y};
  auto screens = window.screens();
  // The position is set only if it lies strictly inside some current screen, so a record from a
  // screen that is gone leaves placement to the window manager.
  if (std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& s) { return strictly_inside(s, position); })) {
    if (auto done = window.set_outer_position(position); !done) return done;
  }
  if (record.maximized) {
    if (auto done = window.maximize(); !done) return done;
  }
  if (auto done = window.set_fullscreen(record.fullscreen); !done) return done;
  // A record saved while hidden leaves the window unshown.
  if (record.visible) return window.show_and_focus();
  return {};
}

}  // namespace

// Edges count as outside: on a screen at x 0, width 1920, x 0 and 1920 fail and x 1 passes.
bool strictly_inside(const ScreenRect& screen, PhysicalPoint point) {
  auto inside = [](std::int64_t start, std::int64_t length, std::int64_t value) {
    return start < value && value < start + length;
  };
  return inside(screen.x, screen.width, point.x) && inside(screen.y, screen.height, point.y);
}

void restore_window_state(WindowStateCache& cache, std::string_view label, StatefulWindow& window) {
  if (auto saved = cache.find(label); saved != cache.end()) {
    // A saved default record is skipped whole, and the window is not shown here.
    if (!is_default_record(saved->second)) (void)apply_record(saved->second, window);
    return;
  }
  // For a label not seen before, errors are ignored: the cache gets whatever was read and the
  // window is still shown.
  WindowStateRecord record;
  (void)refresh_window_state(record, window);
  cache.emplace(std::string(label), record);
  (void)window.show_and_focus();
}

// Any failed query returns at once, leaving fields already set updated and the rest as they were.
Outcome<> refresh_window_state(WindowStateRecord& record, StatefulWindow& window) {
  auto maximized = window.is_maximized();
  if (!maximized) return Failure{maximized.failure()};
  record.maximized = maximized.value();

  auto fullscreen = window.is_fullscreen();
  if (!fullscreen) return Failure{fullscreen.failure()};
  record.fullscreen = fullscreen.value();
  auto decorated = window.is_decorated();
  if (!decorated) return Failure{decorated.failure()};
  record.decorated = decorated.value();
  auto visible = window.is_visible();
  if (!visible) return Failure{visible.failure()};
  record.visible = visible.value();

  // A full-screen window's size is the screen's; keeping the windowed size, as for a
  // maximised window, gives the user their window back when leaving full screen.
  const bool windowed = !record.maximized && !record.fullscreen;
  auto size = window.content_size();
  if (!size) return Failure{size.failure()};
  auto screen = window.current_screen();
  if (!screen) return Failure{screen.failure()};
  // A missing screen or a non-positive scale counts as 1: content of 2560 by 1440 at scale 2
  // stores 1280 by 720.
  double scale = screen.value() && screen.value()->scale_factor > 0 ? screen.value()->scale_factor : 1.0;
  double width = size.value().width / scale;
  double height = size.value().height / scale;
  // Size is kept only for a windowed window of positive size, so the earlier windowed size
  // survives maximising.
  if (windowed && width > 0 && height > 0) {
    record.width = width;
    record.height = height;
  }

  auto position = window.outer_position();
  if (!position) return Failure{position.failure()};
  // The position is stored unscaled and only when windowed and strictly inside the current screen;
  // otherwise the previous x and y remain.
  if (windowed && screen.value() && strictly_inside(screen.value()->rect, position.value())) {
    record.x = position.value().x;
    record.y = position.value().y;
  }
  return {};
}

// No configuration folder means no file; otherwise the path is the config folder, then the
// identifier, then the file name.
std::optional<std::filesystem::path> window_state_file(const EnvLookup& env, std::string_view identifier) {
  auto config = config_dir(env);
  if (!config) return std::nullopt;
  return *config / identifier / window_state_file_name;
}

Outcome<std::string> read_window_state_bytes(const std::filesystem::path& file) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer: start-up would never finish.
  UniqueFd fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return Failure{os_error_text(errno)};
  // Checked on what was opened, so a file swapped in after a look at the path cannot slip by.
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return Failure{os_error_text(errno)};
  if (!S_ISREG(info.st_mode)) return Failure{"not a regular file"};
  // Refuses an oversized file before reading anything.
  if (info.st_size > static_cast<off_t>(window_state_size_limit)) return Failure{"larger than any window-state file"};

  // Read to the end rather than to the size seen: a file that grew meanwhile is still refused
  // once past the limit.
  std::string bytes;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure{os_error_text(errno)};
    // End of file returns what was read; an empty file gives empty bytes.
    if (got == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(got));
    if (bytes.size() > window_state_size_limit) return Failure{"larger than any window-state file"};
  }
}

// A file that is missing, refused or undecodable is logged at debug level and gives an empty
// cache, so start-up goes on with nothing restored.
WindowStateCache load_window_state_file(const std::filesystem::path& file) {
  auto bytes = read_window_state_bytes(file);
  if (!bytes) {
    g_log(log_domain, G_LOG_LEVEL_DEBUG, "no saved window state from %s: %s", file.c_str(), bytes.failure().c_str());
    return {};
  }
  auto cache = decode_window_state(bytes.value());
  if (!cache) g_log(log_domain, G_LOG_LEVEL_DEBUG, "no saved window state from %s: it does not decode", file.c_str());
  return std::move(cache).value_or(WindowStateCache{});
}

namespace {

// Partial writes advance through the bytes; fsync makes the data durable before the caller
// renames.
Outcome<> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return Failure{std::strerror(errno)};
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (fsync(fd) != 0) return Failure{std::strerror(errno)};
  return {};
}

}  // namespace

Outcome<> save_window_state_file(const std::filesystem::path& file, const WindowStateCache& cache) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return Failure{error.message()};

  // 0666 before the file-creation mask, as a plain create would give.
  std::string temporary = file.string() + ".XXXXXX";
  // The temporary file sits beside the target, so the rename stays on one filesystem and readers
  // see either the old file or the new one.
  int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{std::strerror(errno)};
  auto written = write_all(fd, encode_window_state(cache));
  // A close failure is reported only if writing succeeded, keeping the first error.
  if (close(fd) != 0 && written) written = Failure{std::strerror(errno)};
  if (written && std::rename(temporary.c_str(), file.c_str()) != 0) written = Failure{std::strerror(errno)};
  // Any failure removes the temporary file, leaving the old state file untouched.
  if (!written) g_unlink(temporary.c_str());
  return written;
}

}  // namespace zorvane::shell
