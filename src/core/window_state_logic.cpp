// Restores a window from its saved record and refreshes that record from the window, working only
// through the StatefulWindow interface, and loads and saves the whole cache of records as one
// file. restore_window_state looks the window's label up in the cache. A non-default record is
// applied by apply_record. A label with no record gets a fresh record from refresh_window_state,
// which is stored under that label, and the window is shown. strictly_inside decides whether a
// position counts, both when a record is applied and when one is refreshed. restore_window_state
// logs failures instead of returning them, while refresh_window_state and the file functions
// return them as Outcome values.
#define G_LOG_DOMAIN "zorvane-window-state"

#include "core/window_state_logic.h"

#include <glib.h>

#include <algorithm>

#include "util/small_file.h"

namespace zorvane {
namespace {

// The requests go in a fixed order: decoration, size, position, maximised state, full screen, then
// showing. Each one returns its failure at once, so the later requests are not tried.
Outcome<> apply_record(const WindowStateRecord& record, StatefulWindow& window) {
  if (auto done = window.set_decorated(record.decorated); !done) return done;
  // Sizes are logical units, matching refresh_window_state, which divides the physical content
  // size by the screen's scale before it stores them.
  if (auto done = window.set_content_size(record.width, record.height); !done) return done;
  PhysicalPoint position{record.x, record.y};
  auto screens = window.screens();
  // The saved position is used only where the window system takes positions and the point lies
  // strictly inside some screen. For example, with a screen at {0, 0, 1920, 1080}, the point (0,
  // 100) sits on its left edge and is skipped, so the window keeps the place it was given.
  if (window.has_position() &&
      std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& s) { return strictly_inside(s, position); })) {
    if (auto done = window.set_outer_position(position); !done) return done;
  }
  // Only a true flag is acted on: no request un-maximises the window, so a false flag leaves the
  // window as it is.
  if (record.maximized) {
    if (auto done = window.maximize(); !done) return done;
  }
  // Unlike the maximised flag, full screen is set explicitly either way.
  if (auto done = window.set_fullscreen(record.fullscreen); !done) return done;
  // A record saved while hidden or minimised leaves the window hidden. Otherwise the result of
  // showing it is this function's result.
  if (record.visible) return window.show_and_focus();
  return {};
}

}  // namespace

// The coordinates are widened to 64 bits, so start + length cannot overflow. On a screen with x =
// 0 and width = 1920, the x values 1 through 1919 count as inside, while 0 and 1920 do not.
bool strictly_inside(const ScreenRect& screen, PhysicalPoint point) {
  auto inside = [](std::int64_t start, std::int64_t length, std::int64_t value) {
    return start < value && value < start + length;
  };
  return inside(screen.x, screen.width, point.x) && inside(screen.y, screen.height, point.y);
}

void restore_window_state(WindowStateCache& cache, std::string_view label, StatefulWindow& window) {
  if (auto saved = cache.find(label); saved != cache.end()) {
    // A record still at its defaults is neither applied nor used to show the window here: the
    // function returns with the window untouched.
    if (is_default_record(saved->second)) return;
    // If a request fails, the requests before it remain applied and only a warning is logged.
    if (auto applied = apply_record(saved->second, window); !applied) {
      g_warning("the saved state of window %.*s was not restored: %s", static_cast<int>(label.size()), label.data(),
                applied.failure().c_str());
    }
    return;
  }
  // The record starts from its defaults. A refresh that fails part-way still leaves the fields it
  // did reach, and the record is stored anyway, so the next restore finds an entry for this label.
  WindowStateRecord record;
  if (auto refreshed = refresh_window_state(record, window); !refreshed) {
    g_debug("window %.*s has no state to record yet: %s", static_cast<int>(label.size()), label.data(),
            refreshed.failure().c_str());
  }
  cache.emplace(std::string(label), record);
  // Showing happens only on this path. An applied record shows the window only through its own
  // visible flag.
  if (auto shown = window.show_and_focus(); !shown) {
    g_warning("window %.*s was not shown: %s", static_cast<int>(label.size()), label.data(), shown.failure().c_str());
  }
}

// The four flags are queried in order, and a failed query returns with the earlier flags already
// written into the record.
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
  // Without a current screen, or with a scale factor of zero or less, the scale is 1.0. For
  // example, 2560×1440 physical pixels at scale 2 are stored as 1280×720.
  double scale = screen.value() && screen.value()->scale_factor > 0 ? screen.value()->scale_factor : 1.0;
  double width = size.value().width / scale;
  double height = size.value().height / scale;
  // A zero or negative size is never stored, and while maximised or in full screen the record
  // keeps its earlier windowed size.
  if (windowed && width > 0 && height > 0) {
    record.width = width;
    record.height = height;
  }

  // Where positions are not reported, the refresh ends successfully here and leaves x and y
  // unchanged.
  if (!window.has_position()) return {};
  auto position = window.outer_position();
  if (!position) return Failure{position.failure()};
  // The position is taken only from a windowed window whose origin lies strictly inside its
  // current screen, so an edge or off-screen origin keeps the earlier x and y.
  if (windowed && screen.value() && strictly_inside(screen.value()->rect, position.value())) {
    record.x = position.value().x;
    record.y = position.value().y;
  }
  return {};
}

// The identifier becomes a folder under the configuration folder, so each identifier has its own
// state file.
std::optional<std::filesystem::path> window_state_file(const EnvLookup& env, std::string_view identifier) {
  auto config = config_dir(env);
  if (!config) return std::nullopt;
  return *config / identifier / window_state_file_name;
}

Outcome<std::string> read_window_state_bytes(const std::filesystem::path& file) {
  // The size cap is the header's window_state_size_limit.
  return read_small_regular_file(file, window_state_size_limit);
}

WindowStateCache load_window_state_file(const std::filesystem::path& file) {
  auto bytes = read_window_state_bytes(file);
  // A read failure and a decode failure both end in an empty cache, logged only at debug level.
  if (!bytes) {
    g_debug("no saved window state from %s: %s", file.c_str(), bytes.failure().c_str());
    return {};
  }
  auto cache = decode_window_state(bytes.value());
  if (!cache) g_debug("no saved window state from %s: it does not decode", file.c_str());
  // A value that does not decode becomes an empty cache, so every saved window then gets a fresh
  // record.
  return std::move(cache).value_or(WindowStateCache{});
}

Outcome<> save_window_state_file(const std::filesystem::path& file, const WindowStateCache& cache) {
  // 0666 before the file-creation mask, as a plain create would give.
  return replace_file(file, encode_window_state(cache), 0666);
}

}  // namespace zorvane
