// The taskbar's attention state: the window's urgency hint, set when a notification arrives
// while the window is not focused and cleared as soon as it is.

#include "shell/attention.h"

namespace zorvane::shell {
namespace {

void on_active_changed(GObject* object, GParamSpec*, gpointer) {
  GtkWindow* window = GTK_WINDOW(object);
  if (gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, FALSE);
}

}  // namespace

void attach_attention(Window& window) {
  g_signal_connect(window.window.get(), "notify::is-active", G_CALLBACK(guarded<on_active_changed>), nullptr);
}

void request_attention(Window& window) {
  if (!gtk_window_is_active(window.window.get())) gtk_window_set_urgency_hint(window.window.get(), TRUE);
}

}  // namespace zorvane::shell
