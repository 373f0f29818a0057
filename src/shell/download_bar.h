#pragma once
// The download bar (download_bar.cpp): at the bottom of the window's box, empty and hidden
// until a download line is shown. Made by create_window on the main thread; the lines
// (shell.h) are opened and updated from any thread and drawn on the main thread.

#include "shell/internal.h"

namespace zorvane::shell {

void attach_download_bar(Window& window, GtkBox* box);

}  // namespace zorvane::shell
