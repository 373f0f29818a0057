// Bringing the window forward where the desktop allows it. On Wayland a window may take the
// focus only with an activation token (xdg-activation) that the launcher or the notification
// service hands out: a second start finds its token in XDG_ACTIVATION_TOKEN and sends it with
// its activation, and the running instance gives the token it receives to the window it
// presents. GLib 2.74 and GTK 3.24 carry only the X11 startup id ("desktop-startup-id"), so
// the application class adds the "activation-token" of newer GLib both ways.
//
// The whole file works around that: it can go with a GLib that sends and takes the
// "activation-token" itself (newer than Debian 12's 2.74).

#include <gdk/gdkwayland.h>

#include <utility>

#include "shell/activation.h"
#include "util/callback_guard.h"

namespace zorvane::shell {
namespace {

constexpr const char* token_key = "activation-token";

struct ZorvaneApplication {
  GtkApplication parent_instance;
  char* activation_token;  // the last activation's, until a window takes it
};

struct ZorvaneApplicationClass {
  GtkApplicationClass parent_class;
};

G_DEFINE_TYPE(ZorvaneApplication, zorvane_application, GTK_TYPE_APPLICATION)

ZorvaneApplication* as_zorvane(gpointer application) {
  return G_TYPE_CHECK_INSTANCE_CAST(application, zorvane_application_get_type(), ZorvaneApplication);
}

// The handing-over start: its own token goes along with the activation.
void add_platform_data(GApplication* application, GVariantBuilder* builder) {
  G_APPLICATION_CLASS(zorvane_application_parent_class)->add_platform_data(application, builder);
  const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
  if (token != nullptr && *token != '\0' && g_utf8_validate(token, -1, nullptr)) {
    g_variant_builder_add(builder, "{sv}", token_key, g_variant_new_string(token));
  }
}

// The running instance, before an activation, an opened address or an action (a notification
// click) is handled: the token waits for the window that will be presented.
void before_emit(GApplication* application, GVariant* platform_data) {
  G_APPLICATION_CLASS(zorvane_application_parent_class)->before_emit(application, platform_data);
  ZorvaneApplication* self = as_zorvane(application);
  g_clear_pointer(&self->activation_token, g_free);
  const char* token = nullptr;
  if (g_variant_lookup(platform_data, token_key, "&s", &token) && *token != '\0') {
    self->activation_token = g_strdup(token);
  }
}

void finalize(GObject* object) {
  g_free(as_zorvane(object)->activation_token);
  G_OBJECT_CLASS(zorvane_application_parent_class)->finalize(object);
}

void zorvane_application_class_init(ZorvaneApplicationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = guarded<finalize>;
  G_APPLICATION_CLASS(klass)->add_platform_data = guarded<add_platform_data>;
  G_APPLICATION_CLASS(klass)->before_emit = guarded<before_emit>;
}

void zorvane_application_init(ZorvaneApplication* self) {
  self->activation_token = nullptr;
}

}  // namespace

GtkApplication* new_application(const char* application_id, GApplicationFlags flags) {
  return GTK_APPLICATION(
      g_object_new(zorvane_application_get_type(), "application-id", application_id, "flags", flags, nullptr));
}

void give_activation_token(GtkApplication* application, GtkWindow* window) {
  if (application == nullptr) return;
  ZorvaneApplication* self = as_zorvane(application);
  if (self->activation_token == nullptr) return;
  g_autofree char* token = std::exchange(self->activation_token, nullptr);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // GTK's Wayland focus request activates the surface with the display's startup id.
  if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, token);
  gtk_window_set_startup_id(window, token);
}

}  // namespace zorvane::shell
