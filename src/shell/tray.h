#pragma once
// The tray icon (tray.cpp), main thread: a StatusNotifierItem with its dbusmenu, shown while
// the session has a StatusNotifierWatcher with a host; started with the application, it
// follows the watcher and its hosts, and the main window's Show/Hide item follows the window.
// The application owns the tray (AppState::tray).

#include "shell/internal.h"

namespace zorvane::shell {

void start_tray(AppState& app);
bool tray_shown(const AppState& app);
void attach_tray(Window& window);
void tray_badge_changed(AppState& app);
void tray_start_at_login_changed(AppState& app);
// Hides the window to the tray when the tray is shown, else minimises it.
void put_window_away(Window& window);
// Puts the window where a start with --hidden wants it: to the tray, or minimised when it turns
// out there is none.
void put_away_at_start(Window& window);

}  // namespace zorvane::shell
