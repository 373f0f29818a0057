#pragma once
// Restoring a window from its saved record and refreshing the record from the window, over
// the few requests and queries they need, so the rules can be exercised without a display.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/user_dirs.h"
#include "core/window_state_codec.h"
#include "util/outcome.h"

namespace zorvane {

// A screen's rectangle on the desktop, in physical pixels.
struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Screen {
  ScreenRect rect;
  double scale_factor = 1.0;
};

struct PhysicalSize {
  double width = 0;
  double height = 0;
};

struct PhysicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// What the facility needs of a window. A failed request or query means the toolkit
// rejected it; the caller stops there.
class StatefulWindow {
 public:
  virtual ~StatefulWindow() = default;

  virtual Outcome<> set_decorated(bool decorated) = 0;
  virtual Outcome<> set_content_size(double width, double height) = 0;  // logical units
  virtual Outcome<> set_outer_position(PhysicalPoint position) = 0;
  virtual Outcome<> maximize() = 0;
  virtual Outcome<> set_fullscreen(bool fullscreen) = 0;
  virtual Outcome<> show_and_focus() = 0;

  virtual std::vector<ScreenRect> screens() = 0;
  virtual Outcome<bool> is_maximized() = 0;
  virtual Outcome<bool> is_fullscreen() = 0;
  virtual Outcome<bool> is_decorated() = 0;
  // False for a minimised or hidden window.
  virtual Outcome<bool> is_visible() = 0;
  virtual Outcome<PhysicalSize> content_size() = 0;
  // The screen the window is on, or nothing when it has none.
  virtual Outcome<std::optional<Screen>> current_screen() = 0;
  virtual Outcome<PhysicalPoint> outer_position() = 0;
  // False where the window system neither tells nor takes a window's position (Wayland): the
  // record's position is then neither applied nor refreshed.
  virtual bool has_position() = 0;
};

// Edges do not count: a window whose frame starts on a screen's edge is not inside it.
bool strictly_inside(const ScreenRect& screen, PhysicalPoint point);

// Applies the saved record of `label` to the (still hidden) window, stopping at the first
// rejected request. Without a record, one is made from the window's current state and the
// window is shown.
void restore_window_state(WindowStateCache& cache, std::string_view label, StatefulWindow& window);

// Updates `record` from the window, field by field; a failed query ends the refresh and
// leaves the fields refreshed so far. A maximised or full-screen window keeps the size and
// position it had before, and a position on a screen's edge or off its screen is not taken.
Outcome<> refresh_window_state(WindowStateRecord& record, StatefulWindow& window);

// configuration folder / identifier / ".window-state", or nothing without a configuration
// folder.
std::optional<std::filesystem::path> window_state_file(const EnvLookup& env, std::string_view identifier);

// A window takes a few dozen bytes; a file beyond this size is not one this program wrote.
inline constexpr std::size_t window_state_size_limit = 1 << 20;

// The bytes of `file` when it is a regular file of at most window_state_size_limit bytes.
// Anything else (a FIFO, a device, a folder) is refused without blocking or reading it.
Outcome<std::string> read_window_state_bytes(const std::filesystem::path& file);

// The saved cache, or an empty one when the file is missing, unreadable, not a regular file,
// too large or does not decode.
WindowStateCache load_window_state_file(const std::filesystem::path& file);

// Writes a temporary file beside `file` and renames it over it, so a failed or interrupted
// write leaves the previous state in place. Creates missing folders.
Outcome<> save_window_state_file(const std::filesystem::path& file, const WindowStateCache& cache);

}  // namespace zorvane
