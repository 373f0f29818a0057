#pragma once
// One instance per app (instance.cpp, starts.cpp), main thread: the application's registration
// on the session bus, the window a later start brings back, and the quit shortcut.

#include <gio/gio.h>

#include "shell/internal.h"

namespace zorvane::shell {

// Registers the application on the session bus, or on its own, with one line on standard
// error, when the bus cannot be used.
Outcome<> register_instance(GApplication* application);
// At the start of the exit: the app's name on the session bus is given up, so a start made
// while this instance finishes becomes the running instance instead of handing over to one
// that is going away.
void leave_instance_name(GApplication* application);
// A later start's request (starts.cpp): the main window is brought back and, for an address,
// loads it, as a browser tab would (the page's own beforeunload prompt first).
void follow_in_main_window(AppState& app, const StartRequest& request);
// The application's quit action, on Ctrl+Q unless the menu's Quit item has that shortcut.
void install_quit_shortcut(const AppHandle& app);

}  // namespace zorvane::shell
