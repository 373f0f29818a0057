#pragma once
// Notifications (notifications.cpp), main thread: the click action, installed when the
// application starts; the main window's pages send the wrapped site's notifications to the
// desktop, pop-ups none; all are withdrawn when the application exits. What GLib's
// notification backend needs worked around is in notification_workarounds.h.

#include <cstdint>
#include <map>

#include "core/notification_backend.h"
#include "shell/bus_name_watch.h"
#include "shell/internal.h"

namespace zorvane::shell {

// A notification of a page on the desktop.
struct ShownNotification {
  GRef<WebKitNotification> notification;
  Window* window = nullptr;  // the window of the page that shows it
  gulong closed_handler = 0;
  gint64 sent_at = 0;  // monotonic microseconds
};

struct Notifications {
  GRef<GIcon> icon;
  NotificationBackendFacts backend;                  // whether a body's markup must be escaped
  BusNameWatch gtk_service;                          // org.gtk.Notifications, until GLib's backend is settled
  std::map<std::uint64_t, ShownNotification> shown;  // by the web view's notification number
};

void start_notifications(AppState& app);
void attach_notifications(Window& window);
void refuse_notifications(WebKitWebView* view);
void withdraw_all_notifications(AppState& app);

}  // namespace zorvane::shell
