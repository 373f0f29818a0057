// What a start of the program does outside the instance it hands over to: a later start's
// address in the main window, whether a profile's instance runs, and another host's address
// handed to the default handler.

#define G_LOG_DOMAIN "zorvane-instance"

#include "core/profile.h"
#include "shell/app_state.h"
#include "shell/instance.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {

void follow_in_main_window(AppState& app, const StartRequest& request) {
  present_main_window(app);
  if (!request.address) return;
  if (WindowRef main = main_window(app)) webkit_web_view_load_uri(main->view.get(), request.address->c_str());
}

Outcome<bool> instance_running(const Settings& settings) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return Failure{std::string("the session bus cannot be reached: ") + error->message};
  std::string name = profile_application_id(settings);
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply == nullptr) return Failure{std::string("the session bus did not answer: ") + error->message};
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  return owned != FALSE;
}

Outcome<> open_outside(const std::string& address) {
  g_autoptr(GAppLaunchContext) context = nullptr;
  if (gtk_init_check(nullptr, nullptr)) {
    context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gdk_display_get_default()));
  }
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), context, &error)) {
    return Failure{"the address could not be handed to the default browser: " + std::string(error->message)};
  }
  return {};
}

}  // namespace zorvane::shell
