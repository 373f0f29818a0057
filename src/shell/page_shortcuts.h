#pragma once
// The find and print shortcuts, bound on the window (page_shortcuts.cpp), main thread. The
// page sees each key first.

#include "shell/internal.h"

namespace zorvane::shell {

void attach_page_shortcuts(Window& window);

}  // namespace zorvane::shell
