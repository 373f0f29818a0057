// The unread count of the main window's page: what the page set through the Badging API,
// else what its title says; sent to the launcher as com.canonical.Unity.LauncherEntry's
// Update signal and to the tray, at most a few times a second with the latest value.

#define G_LOG_DOMAIN "zorvane-badge"

#include "shell/app_state.h"
#include "shell/tray.h"
#include "shell/unread_badge.h"

namespace zorvane::shell {

namespace {

constexpr const char* launcher_interface = "com.canonical.Unity.LauncherEntry";
constexpr const char* launcher_path = "/com/canonical/unity/launcherentry/zorvane";
// The signal goes out at most this often; a page that changes its count faster is heard at
// this pace, with its latest value.
constexpr gint64 least_interval_microseconds = 250 * 1000;

constexpr const char* launcher_xml = R"XML(<node><interface name="com.canonical.Unity.LauncherEntry">
  <method name="Query">
    <arg name="app_uri" type="s" direction="out"/><arg name="properties" type="a{sv}" direction="out"/>
  </method>
  <signal name="Update"><arg name="app_uri" type="s"/><arg name="properties" type="a{sv}"/></signal>
</interface></node>)XML";

}  // namespace

struct UnreadCount {
  GRef<GDBusConnection> bus;  // none without a session bus
  guint launcher_object = 0;
  std::string app_uri;                  // application://<desktop file name>
  std::optional<UnreadBadge> from_api;  // the page used the Badging API: the title no longer counts
  std::optional<UnreadBadge> from_title;
  UnreadBadge sent;
  gint64 sent_at = 0;  // monotonic microseconds; 0: never
  guint pending = 0;   // a timer that sends the latest value

  ~UnreadCount() {
    if (pending != 0) g_source_remove(pending);
    if (launcher_object != 0) g_dbus_connection_unregister_object(bus.get(), launcher_object);
  }
  const UnreadBadge& current() const {
    static const UnreadBadge none;
    if (from_api) return *from_api;
    return from_title ? *from_title : none;
  }
};

namespace {

GVariant* launcher_properties(const UnreadBadge& badge) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(static_cast<gint64>(badge.count)));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(badge.count > 0));
  return g_variant_builder_end(&properties);
}

void send_now(AppState& app) {
  UnreadCount& unread = *app.unread;
  const UnreadBadge& badge = unread.current();
  if (badge == unread.sent) return;
  unread.sent = badge;
  unread.sent_at = g_get_monotonic_time();
  g_debug("unread count: %s", badge.shown() ? badge.label.c_str() : "none");
  if (unread.bus) {
    g_autoptr(GError) error = nullptr;
    if (!g_dbus_connection_emit_signal(unread.bus.get(), nullptr, launcher_path, launcher_interface, "Update",
                                       g_variant_new("(s@a{sv})", unread.app_uri.c_str(), launcher_properties(badge)),
                                       &error)) {
      g_debug("the launcher's count was not sent: %s", error->message);
    }
  }
  tray_badge_changed(app);
}

gboolean send_pending(gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  app.unread->pending = 0;
  send_now(app);
  return G_SOURCE_REMOVE;
}

// Sends at once when the last sending is long enough ago, else once it is, the latest value.
void count_changed(AppState& app) {
  UnreadCount& unread = *app.unread;
  if (unread.pending != 0) return;
  gint64 since = g_get_monotonic_time() - unread.sent_at;
  if (unread.sent_at == 0 || since >= least_interval_microseconds) {
    send_now(app);
    return;
  }
  auto wait = static_cast<guint>((least_interval_microseconds - since) / 1000 + 1);
  unread.pending = g_timeout_add(wait, guarded<send_pending>, &app);
}

void on_launcher_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(s@a{sv})", app.unread->app_uri.c_str(), launcher_properties(app.unread->sent)));
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  const char* title = webkit_web_view_get_title(view);
  app.unread->from_title = title_unread_count(title ? title : "");
  count_changed(app);
}

// A new page starts without a count of its own until it sets one or shows one in its title.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& app = *static_cast<AppState*>(data);
  app.unread->from_api.reset();
  count_changed(app);
}

void export_launcher_entry(AppState& app) {
  UnreadCount& unread = *app.unread;
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(launcher_xml, &error);
  if (!node) {
    g_warning("the launcher entry's interface does not parse: %s", error->message);
    return;
  }
  const GDBusInterfaceVTable vtable{guarded<on_launcher_call>, nullptr, nullptr, {}};
  unread.launcher_object = g_dbus_connection_register_object(unread.bus.get(), launcher_path, node->interfaces[0],
                                                             &vtable, &app, nullptr, &error);
  if (unread.launcher_object == 0) g_debug("the launcher entry was not exported: %s", error->message);
}

}  // namespace

void start_unread_count(AppState& app) {
  app.unread = std::make_shared<UnreadCount>();
  app.unread->app_uri = "application://" + app.settings.application_id + ".desktop";
  GDBusConnection* bus = app.application ? g_application_get_dbus_connection(G_APPLICATION(app.application)) : nullptr;
  if (bus == nullptr) return;
  app.unread->bus = GRef<GDBusConnection>::share(bus);
  export_launcher_entry(app);
}

void attach_unread_count(Window& window) {
  AppState& app = *window.app;
  if (!app.unread) return;
  g_signal_connect(window.view.get(), "notify::title", G_CALLBACK(guarded<on_title_changed>), &app);
  g_signal_connect(window.view.get(), "load-changed", G_CALLBACK(guarded<on_load_changed>), &app);
}

void set_page_badge(Window& window, UnreadBadge badge) {
  AppState& app = *window.app;
  if (!app.unread) return;
  app.unread->from_api = std::move(badge);
  count_changed(app);
}

const UnreadBadge& current_unread_badge(const AppState& app) {
  static const UnreadBadge none;
  return app.unread ? app.unread->sent : none;
}

}  // namespace zorvane::shell
