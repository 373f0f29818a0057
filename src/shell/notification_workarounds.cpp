// Work-arounds for GLib's notification backends, apart from the notifications themselves
// (notifications.cpp). Each section says what it works around and when it can go.

#define G_LOG_DOMAIN "zorvane-notifications"

#include "shell/notification_workarounds.h"

#include <memory>

#include "core/notification_backend.h"
#include "shell/app_state.h"

namespace zorvane::shell {

// --- Which backend GLib chose ---------------------------------------------------------------
// GLib 2.74 picks its backend on the first notification and never says which. Can go once
// GLib tells (the program then asks instead of following the facts).

namespace {

// The program follows the facts GLib's choice rests on to know whether the body reaches a
// service that reads markup.
void backend_facts_changed(AppState& app) {
  Notifications& notifications = app.notifications;
  if (!notification_backend_settled(notifications.backend)) return;
  notifications.gtk_service.reset();
  auto backend = expected_notification_backend(notifications.backend);
  g_debug("notifications go through GLib's %s backend%s",
          backend == NotificationBackend::portal ? "portal"
          : backend == NotificationBackend::gtk  ? "GTK"
                                                 : "freedesktop",
          backend == NotificationBackend::freedesktop ? ", the body's markup escaped" : "");
}

void on_gtk_service_owner(AppState& app, bool owned) {
  note_gtk_service_owner(app.notifications.backend, owned);
  backend_facts_changed(app);
}

void on_gtk_service_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
  on_gtk_service_owner(*static_cast<AppState*>(data), true);
}

void on_gtk_service_vanished(GDBusConnection*, const char*, gpointer data) {
  on_gtk_service_owner(*static_cast<AppState*>(data), false);
}

void on_sandbox_looked_at(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::weak_ptr<AppState>> weak(static_cast<std::weak_ptr<AppState>*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInfo) info = g_file_query_info_finish(G_FILE(source), result, &error);
  if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
    // GLib counts the file only when it can see it.
    g_debug("taken as outside a sandbox: %s", error->message);
  }
  auto app = weak->lock();
  if (!app) return;
  app->notifications.backend.sandboxed = info != nullptr;
  backend_facts_changed(*app);
}

}  // namespace

// The facts are found without waiting on the bus or the disk: the environment now, the sandbox
// file and the GTK service's owner as they answer.
void watch_notification_backend(AppState& app) {
  NotificationBackendFacts& facts = app.notifications.backend;
  const char* requested = g_getenv("GNOTIFICATION_BACKEND");
  facts.requested = requested ? requested : "";
  const char* portal = g_getenv("GTK_USE_PORTAL");
  facts.portal_requested = portal && portal[0] == '1';

  g_autoptr(GFile) sandbox_file = g_file_new_for_path("/.flatpak-info");
  g_file_query_info_async(sandbox_file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT,
                          nullptr, guarded<on_sandbox_looked_at>, new std::weak_ptr<AppState>(app.weak_from_this()));

  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app.application));
  if (bus == nullptr) {
    // Without the session bus GLib cannot reach the GTK service either.
    facts.gtk_service_owned = false;
    return;
  }
  app.notifications.gtk_service.id =
      g_bus_watch_name_on_connection(bus, "org.gtk.Notifications", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     guarded<on_gtk_service_appeared>, guarded<on_gtk_service_vanished>, &app, nullptr);
}

void notification_sent(AppState& app) {
  if (app.notifications.backend.chosen) return;
  app.notifications.backend.chosen = true;
  backend_facts_changed(app);
}

// --- Withdrawals GLib's freedesktop backend forgets -----------------------------------------
// Can go once the backend keeps a withdrawal made before the service answered the sending (it
// does not in GLib 2.74).

namespace {

// GLib's freedesktop backend forgets a withdrawal that comes before the notification service
// has answered the sending (it knows the service's number for it only then), and the
// notification would stay on the desktop. A recent one is therefore withdrawn again a little
// later; withdrawing an id twice does no harm, and ids are never reused.
constexpr gint64 recent_microseconds = 3 * G_USEC_PER_SEC;
constexpr guint withdraw_again_milliseconds[] = {300, 3000};

struct LateWithdrawal {
  std::weak_ptr<AppState> app;
  std::string id;
};

gboolean withdraw_late(gpointer data) {
  auto& late = *static_cast<LateWithdrawal*>(data);
  auto app = late.app.lock();
  if (app && app->application) g_application_withdraw_notification(G_APPLICATION(app->application), late.id.c_str());
  return G_SOURCE_REMOVE;
}

}  // namespace

bool sent_recently(gint64 sent_at) {
  return g_get_monotonic_time() - sent_at < recent_microseconds;
}

void withdraw_again_later(AppState& app, const std::string& id) {
  for (guint delay : withdraw_again_milliseconds) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay, guarded<withdraw_late>, new LateWithdrawal{app.weak_from_this(), id},
                       [](gpointer data) { delete static_cast<LateWithdrawal*>(data); });
  }
}

namespace {

// The service answers a peer's calls in order, so once it has answered a ping it has answered
// every sending before it, and GLib has read those answers before the ping's. Runs the main
// loop until then, at most `exit_wait_milliseconds`; false when the service was not reached.
constexpr guint exit_wait_milliseconds = 1000;

struct ServiceWait {
  bool done = false;
  bool answered = false;
};

void on_service_pinged(GObject* source, GAsyncResult* result, gpointer data) {
  auto& wait = *static_cast<ServiceWait*>(data);
  wait.done = true;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) g_debug("the notification service did not answer at the exit: %s", error->message);
  wait.answered = reply != nullptr;
}

bool wait_for_notification_service(GApplication* application) {
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  if (!bus) return false;
  ServiceWait wait;
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                         exit_wait_milliseconds, nullptr, guarded<on_service_pinged>, &wait);
  // The call's own time-out ends the wait: its callback always runs, on this loop.
  while (!wait.done) g_main_context_iteration(nullptr, TRUE);
  return wait.answered;
}

}  // namespace

// At the exit the later withdrawals never run: wait instead, briefly, for the service to have
// answered every sending, then withdraw the recent ones again.
void withdraw_again_at_exit(AppState& app, const std::vector<std::string>& ids) {
  if (!ids.empty() && app.application && wait_for_notification_service(G_APPLICATION(app.application))) {
    for (const auto& id : ids) g_application_withdraw_notification(G_APPLICATION(app.application), id.c_str());
  }
}

}  // namespace zorvane::shell
