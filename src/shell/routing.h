#pragma once
// Routing (routing.cpp), main thread: navigations to mail and telephone addresses go to their
// default handler, other addresses the view cannot show are refused, new-window requests and
// the context menu's link entries follow the link rules. The main window's script-made new
// windows become pop-ups (popup.h) related to `main_window`. Keeps no state of its own.

#include "shell/internal.h"

namespace zorvane::shell {

enum class ViewRole { Main, Popup };
void attach_routing(WebKitWebView* view, ViewRole role, Window* main_window);

}  // namespace zorvane::shell
