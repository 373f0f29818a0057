#pragma once
// The web view's own downloads (downloads.cpp): connected once at start-up, they go through the
// builder's web-download handler, whose calls run on workers. Each download's state is
// attached to its WebKitDownload.

#include "shell/internal.h"

namespace zorvane::shell {

void connect_web_downloads(const AppHandle& app);

}  // namespace zorvane::shell
