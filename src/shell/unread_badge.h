#pragma once
// The unread count (unread_badge.cpp), main thread: from the page's Badging API calls, else its
// title; sent to the launcher (com.canonical.Unity.LauncherEntry) and the tray at most a few
// times a second. The application owns it (AppState::unread).

#include "core/unread_count.h"
#include "shell/internal.h"

namespace zorvane::shell {

void start_unread_count(AppState& app);
void attach_unread_count(Window& window);
void set_page_badge(Window& window, UnreadBadge badge);
const UnreadBadge& current_unread_badge(const AppState& app);

}  // namespace zorvane::shell
