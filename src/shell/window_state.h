#pragma once
// The window-state facility on GTK (window_state.cpp): the saved states, restored into each
// window while it is still hidden, refreshed on each close request and saved at the exit. The
// application calls the four moments on the main thread.

#include <filesystem>
#include <mutex>
#include <optional>

#include "core/window_state_codec.h"
#include "shell/internal.h"

namespace zorvane::shell {

// The records by label and the file they are saved to; the lock guards the cache through
// each restore, refresh and save.
struct WindowStateStore {
  std::mutex mutex;
  WindowStateCache cache;
  std::optional<std::filesystem::path> file;  // none without a configuration folder
};

// The application starts, a window's web view is ready (the window still hidden), a close is
// requested, the application exits.
void window_state_on_init(AppState& app);
void window_state_on_view_ready(AppState& app, Window& window);
void window_state_on_close_requested(AppState& app, Window& window);
void window_state_on_exit(AppState& app);

}  // namespace zorvane::shell
