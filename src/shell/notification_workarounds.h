#pragma once
// Work-arounds for GLib's notification backends (notification_workarounds.cpp), used by
// notifications.cpp on the main thread. GLib 2.74 (Debian 12's) neither says which backend it
// chose nor keeps a withdrawal that comes before the service has answered the sending; each
// part below names what it can go with.

#include <string>
#include <vector>

#include "shell/internal.h"

namespace zorvane::shell {

// Follows the facts GLib's choice of backend rests on (AppState::notifications.backend), so
// the program knows whether a body's markup is read; `notification_sent` marks the moment GLib
// chooses (the first sending). Can go once GLib tells which backend it uses.
void watch_notification_backend(AppState& app);
void notification_sent(AppState& app);

// GLib's freedesktop backend forgets a withdrawal that comes before the service has answered
// the sending. A notification sent at `sent_at` that recently is withdrawn again later, and at
// the exit, after a wait for the service. Can go once the backend keeps early withdrawals.
bool sent_recently(gint64 sent_at);
void withdraw_again_later(AppState& app, const std::string& id);
void withdraw_again_at_exit(AppState& app, const std::vector<std::string>& ids);

}  // namespace zorvane::shell
