// One instance per app on the session bus, the window a second start brings back, and the
// quit shortcut that works with or without the application menu.

#define G_LOG_DOMAIN "zorvane-instance"

#include "core/menu_items.h"
#include "shell/app_state.h"
#include "shell/instance.h"

namespace zorvane::shell {

Outcome<> register_instance(GApplication* application) {
  g_autoptr(GError) error = nullptr;
  if (g_application_register(application, nullptr, &error)) {
    // GLib registers the application on its own when it cannot reach the session bus.
    if (g_application_get_dbus_connection(application) == nullptr) {
      g_printerr(
          "No session bus is reachable: this instance runs on its own, and another start of the app "
          "opens a second one.\n");
    }
    return {};
  }
  g_printerr("Cannot register the app on the session bus (%s): this instance runs on its own.\n", error->message);
  g_clear_error(&error);
  g_application_set_flags(application, G_APPLICATION_NON_UNIQUE);
  if (!g_application_register(application, nullptr, &error)) {
    return Failure{std::string("cannot start the application: ") + error->message};
  }
  return {};
}

// --- Work-around: GApplication keeps its name until the exit path has run -----------------
// GLib gives the application's name on the bus up only after the shutdown handlers, which here
// may wait up to a second (the notification service, the window state). A start made
// meanwhile would hand over to an instance that is going away, so the name goes first. Can go
// if the exit path ever stops waiting.

namespace {

void on_name_released(GObject* source, GAsyncResult* result, gpointer) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) g_warning("the app's name on the session bus was not given up at the exit: %s", error->message);
}

}  // namespace

void leave_instance_name(GApplication* application) {
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  const char* id = g_application_get_application_id(application);
  if (bus == nullptr || id == nullptr || (g_application_get_flags(application) & G_APPLICATION_NON_UNIQUE)) return;
  // Not waited for: the bus handles it before anything this instance sends after it.
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                         g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         guarded<on_name_released>, nullptr);
}

// --- End of the work-around ---------------------------------------------------------------

namespace {

void on_quit_activated(GSimpleAction*, GVariant*, gpointer data) {
  if (auto locked = static_cast<std::weak_ptr<AppState>*>(data)->lock()) request_exit(AppHandle{std::move(locked)});
}

}  // namespace

void install_quit_shortcut(const AppHandle& app) {
  GtkApplication* application = app.state->application;
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  auto* state = new std::weak_ptr<AppState>(app.state);
  g_signal_connect_data(
      quit, "activate", G_CALLBACK(guarded<on_quit_activated>), state,
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<AppState>*>(data); }, GConnectFlags(0));
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quit));
  g_object_unref(quit);
  // The menu's Quit item carries the same shortcut; binding it twice would quit twice.
  const std::optional<Menu>& menu = app.state->builder.menu;
  if (menu && has_native_item(*menu, NativeItem::Quit)) return;
  const char* accelerators[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(application, "app.quit", accelerators);
}

}  // namespace zorvane::shell
