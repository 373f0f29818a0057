#pragma once
// Find in page (find_bar.cpp), main thread: the bar at the top of the window's box, a part of
// the window (Window::find_bar), opened by the shortcut; Ctrl+G (Shift) moves to the next
// (previous) match, opening the bar when closed.

#include "core/find_matches.h"
#include "shell/internal.h"

namespace zorvane::shell {

void attach_find_bar(Window& window, GtkBox* box);
void open_find_bar(Window& window);
void find_again(Window& window, FindDirection direction);

}  // namespace zorvane::shell
