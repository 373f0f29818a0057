#pragma once
// The application's identity as the desktop sees it (identity.cpp), called by run() on the
// main thread: names and window class before GTK opens the display, the icon after.

#include <span>

#include "shell/settings.h"

namespace zorvane::shell {

void set_program_identity(const Settings& settings);
void set_default_window_icon(std::span<const unsigned char> png);

}  // namespace zorvane::shell
