#pragma once
// Start at login (start_at_login.cpp): the autostart entry's state, read without blocking when
// the application starts and whenever the file changes, and turned over from the tray's menu
// on a worker. Main thread, but set_start_at_login_now.

#include <optional>
#include <string_view>

#include "shell/internal.h"

namespace zorvane::shell {

void watch_start_at_login(AppState& app);
std::optional<bool> start_at_login_state(const AppState& app);
void toggle_start_at_login(AppState& app);
// Writes or removes the entry for this program, on the calling thread (a worker, or the start
// before the main loop runs); the failure is the one line the user sees.
Outcome<> set_start_at_login_now(bool on, std::string_view product_name, std::string_view application_id);

}  // namespace zorvane::shell
