#pragma once
// The wrapped site's injected files, the user's user.css / user.js and the content blockers
// (user_content.cpp), main thread: read, watched and compiled from when the application
// starts (AppState::user_content); added to each window's content manager; a window's start
// page loads once they are in place (or after a bounded wait).

#include <vector>

#include "shell/internal.h"

namespace zorvane::shell {

void start_user_content(AppState& app);
void attach_user_content(AppState& app, const Window& window, WebKitUserContentManager* manager,
                         const std::vector<InjectedFile>& site_files);
void load_start_page(AppState& app, Window& window);

}  // namespace zorvane::shell
