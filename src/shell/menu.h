#pragma once
// The application menu on GTK (menu.cpp), main thread: a menu bar at the top of the window's
// box, its shortcuts bound to the window. The window's widgets own the bar and its handlers.

#include "shell/internal.h"

namespace zorvane::shell {

// Does nothing without a menu. Fails on a shortcut this desktop cannot bind.
Outcome<> attach_menu(const AppHandle& app, const WindowRef& window, GtkBox* box);

}  // namespace zorvane::shell
