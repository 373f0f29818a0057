// The wrapped site's notifications on the desktop: sent through the application
// (GNotification) with the app's name and icon, withdrawn when the page closes them or goes
// away; a click presents the window and reaches the page as the notification's click.

#define G_LOG_DOMAIN "zorvane-notifications"

#include <cerrno>
#include <cinttypes>

#include "core/notification_backend.h"
#include "core/notification_text.h"
#include "core/profile.h"
#include "core/user_dirs.h"
#include "shell/app_state.h"
#include "shell/attention.h"
#include "shell/notification_workarounds.h"
#include "shell/notifications.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

constexpr const char* clicked_action = "notification-clicked";

// Whether it was one sent recently, which is withdrawn again later.
bool withdraw(AppState& app, std::uint64_t page_id) {
  // Looks the page's number up among the shown notifications; a number that is not there, because
  // it was already withdrawn or never shown, returns false and sends nothing to the desktop.
  auto found = app.notifications.shown.find(page_id);
  if (found == app.notifications.shown.end()) return false;
  // The "closed" handler is disconnected before the entry is erased, since erasing drops the map's
  // reference to the WebKit notification; a later close by the page then no longer reaches
  // withdraw.
  g_signal_handler_disconnect(found->second.notification.get(), found->second.closed_handler);
  // Read before the erase, which takes the entry with it. A notification sent 1 s ago is recent
  // (under 3 s), so it is withdrawn now and again after 300 ms and 3000 ms.
  bool recent = sent_recently(found->second.sent_at);
  app.notifications.shown.erase(found);
  // Without the application nothing reaches the desktop, but the entry is gone all the same and
  // the result still tells whether it was recent.
  if (app.application) {
    // The same derivation from the page's number as at the sending, so the withdrawal names the
    // notification that was sent.
    std::string id = notification_id(page_id);
    g_application_withdraw_notification(G_APPLICATION(app.application), id.c_str());
    if (recent) withdraw_again_later(app, id);
  }
  g_debug("notification %" PRIu64 " withdrawn", page_id);
  return recent;
}

// Connected once per shown notification with the app state as data; runs when the page closes its
// notification itself.
void on_closed_by_page(WebKitNotification* notification, gpointer data) {
  withdraw(*static_cast<AppState*>(data), webkit_notification_get_id(notification));
}

// Every path returns TRUE, telling WebKit the notification is handled here; a notification that is
// not allowed is closed, so the page sees it end.
gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto& window = *static_cast<Window*>(data);
  AppState& app = *window.app;
  std::uint64_t page_id = webkit_notification_get_id(notification);
  // The same rule as the permission itself: the wrapped site in a window its rule lists, and
  // allowed by the user.
  const char* uri = webkit_web_view_get_uri(view);
  // Any verdict but grant, ask included, means no notification: this handler never prompts, only
  // the permission request does.
  auto decision = decide_permission(uri ? uri : "", window.label, window.start_page, PermissionKind::notifications,
                                    app.settings.remote_access, app.permissions.memory);
  if (decision.verdict != PermissionVerdict::grant || app.application == nullptr) {
    g_debug("notification from %s not shown: not allowed", uri ? uri : "(no address)");
    webkit_notification_close(notification);
    return TRUE;
  }
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  // A missing title or body counts as empty; shape_notification also gets the product name.
  NotificationText text = shape_notification(title ? title : "", body ? body : "", app.settings.product_name);
  std::string id = notification_id(page_id);

  g_autoptr(GNotification) shown = g_notification_new(text.title.c_str());
  // The backend facts decide whether the body's markup is escaped; an empty result sends a
  // notification with a title only.
  std::string sent_body = notification_body_for(app.notifications.backend, text.body);
  if (!sent_body.empty()) g_notification_set_body(shown, sent_body.c_str());
  // The icon is the themed one set by choose_icon, or the written file once the worker has
  // finished.
  if (app.notifications.icon) g_notification_set_icon(shown, app.notifications.icon.get());
  std::string action = std::string("app.") + clicked_action;
  // The click's target is the desktop id as a string, which on_clicked maps back to the page's
  // number.
  g_notification_set_default_action_and_target(shown, action.c_str(), "s", id.c_str());
  // Sending again under an id already in use replaces that desktop notification.
  g_application_send_notification(G_APPLICATION(app.application), id.c_str(), shown);
  g_debug("notification %" PRIu64 " sent", page_id);
  request_attention(window);
  // Only the first call counts: later calls return at once.
  notification_sent(app);

  // A page number already in the map keeps its reference, window and handler, so a second "closed"
  // handler is never connected for it; only sent_at is refreshed below.
  auto [entry, added] = app.notifications.shown.try_emplace(page_id);
  if (added) {
    entry->second.notification = GRef<WebKitNotification>::share(notification);
    entry->second.window = &window;
    entry->second.closed_handler =
        g_signal_connect(notification, "closed", G_CALLBACK(guarded<on_closed_by_page>), &app);
  }
  // Monotonic time, so a change of the wall clock does not make a notification look recent or old.
  entry->second.sent_at = g_get_monotonic_time();
  return TRUE;
}

// A page that goes away takes its notifications with it: clicking one could not reach it.
void withdraw_window_notifications(Window& window, const char* why) {
  AppState& app = *window.app;
  // The numbers are collected first because withdraw erases from the map the loop walks.
  std::vector<std::uint64_t> gone;
  for (const auto& [page_id, shown] : app.notifications.shown) {
    if (shown.window == &window) gone.push_back(page_id);
  }
  if (gone.empty()) return;
  g_debug("%zu notification(s) withdrawn: %s", gone.size(), why);
  for (std::uint64_t page_id : gone) withdraw(app, page_id);
}

// Only a committed load withdraws, when the view shows the new page; the earlier stages of a
// navigation leave the old page's notifications in place.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) withdraw_window_notifications(*static_cast<Window*>(data), "a new page");
}

// After the web process ends, the notification objects no longer reach a page, so a click could do
// nothing.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  withdraw_window_notifications(*static_cast<Window*>(data), "the page's process ended");
}

// The click comes over the session bus, so its argument may be anything.
void on_clicked(GSimpleAction*, GVariant* parameter, gpointer data) {
  AppState& app = *static_cast<AppState*>(data);
  const char* id = g_variant_get_string(parameter, nullptr);
  // An id that does not parse as a page's notification gives nothing, and the lookup is skipped in
  // favour of the main window.
  auto page_id = page_notification_id(id);
  auto found = page_id ? app.notifications.shown.find(*page_id) : app.notifications.shown.end();
  if (found == app.notifications.shown.end()) {
    // Still the app's notification: the user wants the app.
    g_debug("click on notification \"%s\", which no page shows now", id);
    present_main_window(app);
    return;
  }
  g_debug("notification %" PRIu64 " clicked", *page_id);
  // The window is presented before the page hears the click.
  present_window(*found->second.window);
  webkit_notification_clicked(found->second.notification.get());
}

// Writes the settings' icon to a file for desktops that cannot look it up by name.
struct IconJob {
  // Weak, because the worker may finish after the application state is gone; the result is then
  // dropped.
  std::weak_ptr<AppState> app;
  std::filesystem::path file;
  std::span<const unsigned char> png;  // the embedded icon: lives as long as the program
};

// Runs in a worker thread and touches only the job, never the application state.
void write_icon_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& job = *static_cast<IconJob*>(data);
  std::string folder = job.file.parent_path().string();
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFile) file = g_file_new_for_path(job.file.c_str());
  // The folder is created private to the user (0700), with any missing parents.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(errno), "cannot create %s", folder.c_str());
  } else if (!g_file_replace_contents(file, reinterpret_cast<const char*>(job.png.data()), job.png.size(), nullptr,
                                      FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr, nullptr, &error)) {
    // The error's ownership passes to the task, so the g_autoptr frees nothing.
    g_task_return_error(task, g_steal_pointer(&error));
  } else {
    g_task_return_boolean(task, TRUE);
  }
}

// Runs back on the main thread; on a failure the themed icon set by choose_icon stays.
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
  // The themed icon is set at once, so notifications sent before the copy is written still carry
  // one.
  app.notifications.icon = GRef<GIcon>::adopt(g_themed_icon_new(application_id.c_str()));
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), application_id.c_str())) return;
  auto cache = app_cache_dir(process_environment(), app.settings);
  if (!cache || app.settings.icon_png.empty()) return;
  auto* job = new IconJob{app.weak_from_this(), *cache / "notification-icon.png", app.settings.icon_png};
  // No source object and no cancellable; the task data's destroy function deletes the job when the
  // task is finalised, after on_icon_written.
  GTask* task = g_task_new(nullptr, nullptr, guarded<on_icon_written>, nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<IconJob*>(data); });
  g_task_run_in_thread(task, guarded<write_icon_in_worker>);
  // Drops this function's reference; the running task keeps its own until the callback has run.
  g_object_unref(task);
}

}  // namespace

// The icon and the backend watch start before any notification can be sent; the click action goes
// on the application's action map, where "app." names it.
void start_notifications(AppState& app) {
  choose_icon(app);
  watch_notification_backend(app);
  GSimpleAction* clicked = g_simple_action_new(clicked_action, G_VARIANT_TYPE_STRING);
  // The app state is the handler's data and has to outlive the action.
  g_signal_connect(clicked, "activate", G_CALLBACK(guarded<on_clicked>), &app);
  g_action_map_add_action(G_ACTION_MAP(app.application), G_ACTION(clicked));
  g_object_unref(clicked);
}

// Each handler gets the window as raw data, so the window has to outlive its view's signals.
void attach_notifications(Window& window) {
  WebKitWebView* view = window.view.get();
  g_signal_connect(view, "show-notification", G_CALLBACK(guarded<on_show_notification>), &window);
  g_signal_connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>), &window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(guarded<on_web_process_terminated>), &window);
}

namespace {

// Pop-up windows never notify: each notification is closed at once, so the page sees it end.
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
  // Numbers are collected first because withdraw erases from the map.
  for (const auto& entry : app.notifications.shown) all.push_back(entry.first);
  std::vector<std::string> recent;
  for (std::uint64_t page_id : all) {
    // Recent ones are kept as desktop ids: the timers of withdraw_again_later never run at the
    // exit, so they are withdrawn once more after the wait for the service.
    if (withdraw(app, page_id)) recent.push_back(notification_id(page_id));
  }
  withdraw_again_at_exit(app, recent);
}

}  // namespace zorvane::shell
