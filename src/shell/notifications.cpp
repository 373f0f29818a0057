// The wrapped site's notifications on the desktop: sent through the application
// (GNotification) with the app's name and icon, withdrawn when the page closes them or goes
// away; a click presents the window and reaches the page as the notification's click.

#define G_LOG_DOMAIN "zorvane-notifications"

#include <cerrno>
#include <cinttypes>

#include "core/notification_backend.h"
#include "core/notification_text.h"
#include "core/user_dirs.h"
#include "shell/internal.h"

namespace zorvane::shell {
namespace {

constexpr const char* clicked_action = "notification-clicked";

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

void withdraw_again_later(AppState& app, const std::string& id) {
  for (guint delay : withdraw_again_milliseconds) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, delay, guarded<withdraw_late>, new LateWithdrawal{app.weak_from_this(), id},
                       [](gpointer data) { delete static_cast<LateWithdrawal*>(data); });
  }
}

// Whether it was one sent recently, which is withdrawn again later.
bool withdraw(AppState& app, std::uint64_t page_id) {
  auto found = app.notifications.shown.find(page_id);
  if (found == app.notifications.shown.end()) return false;
  g_signal_handler_disconnect(found->second.notification.get(), found->second.closed_handler);
  bool recent = g_get_monotonic_time() - found->second.sent_at < recent_microseconds;
  app.notifications.shown.erase(found);
  if (app.application) {
    std::string id = notification_id(page_id);
    g_application_withdraw_notification(G_APPLICATION(app.application), id.c_str());
    if (recent) withdraw_again_later(app, id);
  }
  g_debug("notification %" PRIu64 " withdrawn", page_id);
  return recent;
}

void on_closed_by_page(WebKitNotification* notification, gpointer data) {
  withdraw(*static_cast<AppState*>(data), webkit_notification_get_id(notification));
}

// GLib picks its backend on the first notification without saying which; the program follows
// the same facts to know whether the body reaches a service that reads markup.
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

// The facts GLib's choice of notification backend rests on, found without waiting on the bus
// or the disk: the environment now, the sandbox file and the GTK service's owner as they answer.
void watch_backend_facts(AppState& app) {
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

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  AppState& app = *window.app;
  std::uint64_t page_id = webkit_notification_get_id(notification);
  // The same rule as the permission itself: the wrapped site in a window its rule lists, and
  // allowed by the user.
  const char* uri = webkit_web_view_get_uri(view);
  auto decision = decide_permission(uri ? uri : "", window.label, window.start_page, PermissionKind::notifications,
                                    app.settings.remote_access, app.permissions.memory);
  if (decision.verdict != PermissionVerdict::grant || app.application == nullptr) {
    g_debug("notification from %s not shown: not allowed", uri ? uri : "(no address)");
    webkit_notification_close(notification);
    return TRUE;
  }
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  NotificationText text = shape_notification(title ? title : "", body ? body : "", app.settings.product_name);
  std::string id = notification_id(page_id);

  g_autoptr(GNotification) shown = g_notification_new(text.title.c_str());
  std::string sent_body = notification_body_for(app.notifications.backend, text.body);
  if (!sent_body.empty()) g_notification_set_body(shown, sent_body.c_str());
  if (app.notifications.icon) g_notification_set_icon(shown, app.notifications.icon.get());
  std::string action = std::string("app.") + clicked_action;
  g_notification_set_default_action_and_target(shown, action.c_str(), "s", id.c_str());
  g_application_send_notification(G_APPLICATION(app.application), id.c_str(), shown);
  g_debug("notification %" PRIu64 " sent", page_id);
  request_attention(window);
  if (!app.notifications.backend.chosen) {
    app.notifications.backend.chosen = true;
    backend_facts_changed(app);
  }

  auto [entry, added] = app.notifications.shown.try_emplace(page_id);
  if (added) {
    entry->second.notification = GRef<WebKitNotification>::share(notification);
    entry->second.window = &window;
    entry->second.closed_handler =
        g_signal_connect(notification, "closed", G_CALLBACK(guarded<on_closed_by_page>), &app);
  }
  entry->second.sent_at = g_get_monotonic_time();
  return TRUE;
}

// A page that goes away takes its notifications with it: clicking one could not reach it.
void withdraw_window_notifications(Window& window, const char* why) {
  AppState& app = *window.app;
  std::vector<std::uint64_t> gone;
  for (const auto& [page_id, shown] : app.notifications.shown) {
    if (shown.window == &window) gone.push_back(page_id);
  }
  if (gone.empty()) return;
  g_debug("%zu notification(s) withdrawn: %s", gone.size(), why);
  for (std::uint64_t page_id : gone) withdraw(app, page_id);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) withdraw_window_notifications(*static_cast<Window*>(data), "a new page");
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  withdraw_window_notifications(*static_cast<Window*>(data), "the page's process ended");
}

// The click comes over the session bus, so its argument may be anything.
void on_clicked(GSimpleAction*, GVariant* parameter, gpointer data) {
  AppState& app = *static_cast<AppState*>(data);
  const char* id = g_variant_get_string(parameter, nullptr);
  auto page_id = page_notification_id(id);
  auto found = page_id ? app.notifications.shown.find(*page_id) : app.notifications.shown.end();
  if (found == app.notifications.shown.end()) {
    // Still the app's notification: the user wants the app.
    g_debug("click on notification \"%s\", which no page shows now", id);
    present_main_window(app);
    return;
  }
  g_debug("notification %" PRIu64 " clicked", *page_id);
  present_window(*found->second.window);
  webkit_notification_clicked(found->second.notification.get());
}

// Writes the settings' icon to a file for desktops that cannot look it up by name.
struct IconJob {
  std::weak_ptr<AppState> app;
  std::filesystem::path file;
  std::span<const unsigned char> png;  // the embedded icon: lives as long as the program
};

void write_icon_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& job = *static_cast<IconJob*>(data);
  std::string folder = job.file.parent_path().string();
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFile) file = g_file_new_for_path(job.file.c_str());
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(errno), "cannot create %s", folder.c_str());
  } else if (!g_file_replace_contents(file, reinterpret_cast<const char*>(job.png.data()), job.png.size(), nullptr,
                                      FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr, nullptr, &error)) {
    g_task_return_error(task, g_steal_pointer(&error));
  } else {
    g_task_return_boolean(task, TRUE);
  }
}

void on_icon_written(GObject*, GAsyncResult* result, gpointer) {
  auto& job = *static_cast<IconJob*>(g_task_get_task_data(G_TASK(result)));
  g_autoptr(GError) error = nullptr;
  if (!g_task_propagate_boolean(G_TASK(result), &error)) {
    g_warning("no notification icon in %s: %s", job.file.c_str(), error->message);
    return;
  }
  g_autoptr(GFile) file = g_file_new_for_path(job.file.c_str());
  if (auto app = job.app.lock()) app->notifications.icon = GRef<GIcon>::adopt(g_file_icon_new(file));
}

// The installed icon when the desktop's icon theme has it; else, for a program run from its
// build folder, a copy of the settings' icon in the cache folder.
void choose_icon(AppState& app) {
  const std::string& application_id = app.settings.application_id;
  app.notifications.icon = GRef<GIcon>::adopt(g_themed_icon_new(application_id.c_str()));
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), application_id.c_str())) return;
  auto cache = cache_home(process_environment());
  if (!cache || app.settings.icon_png.empty()) return;
  auto* job = new IconJob{app.weak_from_this(), *cache / app.settings.identifier / "notification-icon.png",
                          app.settings.icon_png};
  GTask* task = g_task_new(nullptr, nullptr, guarded<on_icon_written>, nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<IconJob*>(data); });
  g_task_run_in_thread(task, guarded<write_icon_in_worker>);
  g_object_unref(task);
}

}  // namespace

void start_notifications(AppState& app) {
  choose_icon(app);
  watch_backend_facts(app);
  GSimpleAction* clicked = g_simple_action_new(clicked_action, G_VARIANT_TYPE_STRING);
  g_signal_connect(clicked, "activate", G_CALLBACK(guarded<on_clicked>), &app);
  g_action_map_add_action(G_ACTION_MAP(app.application), G_ACTION(clicked));
  g_object_unref(clicked);
}

void attach_notifications(Window& window) {
  WebKitWebView* view = window.view.get();
  g_signal_connect(view, "show-notification", G_CALLBACK(guarded<on_show_notification>), &window);
  g_signal_connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>), &window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(guarded<on_web_process_terminated>), &window);
}

namespace {

gboolean refuse_notification(WebKitWebView*, WebKitNotification* notification, gpointer) {
  g_debug("notification from a pop-up window not shown");
  webkit_notification_close(notification);
  return TRUE;
}

}  // namespace

void refuse_notifications(WebKitWebView* view) {
  g_signal_connect(view, "show-notification", G_CALLBACK(guarded<refuse_notification>), nullptr);
}

void withdraw_all_notifications(AppState& app) {
  std::vector<std::uint64_t> all;
  for (const auto& entry : app.notifications.shown) all.push_back(entry.first);
  std::vector<std::string> recent;
  for (std::uint64_t page_id : all) {
    if (withdraw(app, page_id)) recent.push_back(notification_id(page_id));
  }
  // At the exit the later withdrawals never run: wait instead, briefly, for the service to
  // have answered every sending, then withdraw the recent ones again.
  if (!recent.empty() && app.application && wait_for_notification_service(G_APPLICATION(app.application))) {
    for (const auto& id : recent) g_application_withdraw_notification(G_APPLICATION(app.application), id.c_str());
  }
}

}  // namespace zorvane::shell
