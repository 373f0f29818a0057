#pragma once
// Error pages, retries and page-process recovery for a window's view (load_recovery.cpp),
// main thread. The state is a part of the window (Window::load_recovery). While an error page
// is shown or being loaded, the bridge refuses every call of the view.

#include "shell/internal.h"

namespace zorvane::shell {

void attach_load_recovery(Window& window);
bool bridge_closed_by_error_page(const Window& window);

}  // namespace zorvane::shell
