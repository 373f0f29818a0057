#pragma once
// Pop-up windows (popup.cpp), main thread. A pop-up is no Window of the shell: its GtkWindow
// owns its view, and it goes away with its page or when the user closes it.

#include <string>

#include "shell/internal.h"

namespace zorvane::shell {

// A pop-up window for a script's new-window request of `related`'s page in `opener`, hidden
// until its page is ready; returns its view. Without a size, `address` goes to the default
// browser instead and the window is dropped.
WebKitWebView* create_popup(Window& opener, WebKitWebView* related, std::string address);

}  // namespace zorvane::shell
