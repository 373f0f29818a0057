// The window verbs the shell's features share: full screen, shown, present, the default
// handler, shortcut modifiers, page scripts and the locked walks over the window list.

// The one line logged here is the default handler's failure, which routing has always
// reported under its name.
#define G_LOG_DOMAIN "zorvane-routing"

#include "shell/window_verbs.h"

#include "shell/activation.h"
#include "shell/app_state.h"

namespace zorvane::shell {

namespace {

// Returns the state bits the window system last reported for the window's surface; an unrealized
// window has no surface and gets the empty state, so is_full_screen and is_shown then see neither
// full screen nor minimised.
GdkWindowState surface_state(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState{};
}

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // The data is the scheme from g_uri_peek_scheme, which is null for an address without a scheme;
  // that case is logged as "unknown".
  const char* scheme = data ? static_cast<const char*>(data) : "unknown";  // interned by GLib
  g_autoptr(GError) error = nullptr;
  // The finish call reports a failure through `error`; when it sets none, the log line says "no
  // handler".
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    g_warning("the default handler for %s: addresses could not be started: %s", scheme,
              error ? error->message : "no handler");
  }
}

}  // namespace

bool is_full_screen(GtkWindow* window) {
  return (surface_state(window) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void set_full_screen(GtkWindow* window, bool full_screen) {
  if (full_screen) {
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
  }
}

void toggle_full_screen(GtkWindow* window) {
  set_full_screen(window, !is_full_screen(window));
}

bool is_shown(GtkWindow* window) {
  // A window counts as shown only while GTK marks it visible and the window system has not
  // reported it iconified.
  return gtk_widget_get_visible(GTK_WIDGET(window)) && (surface_state(window) & GDK_WINDOW_STATE_ICONIFIED) == 0;
}

void show_and_present(GtkWindow* window) {
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

void present_window(Window& window) {
  // Goes through window.app and window.window without checks, so the window must still exist and
  // belong to a running application.
  give_activation_token(window.app->application, window.window.get());
  gtk_window_deiconify(window.window.get());
  show_and_present(window.window.get());
}

void present_main_window(AppState& app) {
  // Does nothing when the window list is empty.
  if (WindowRef main = main_window(app)) present_window(*main);
}

void launch_default_handler(GtkWidget* widget, const char* address, GAsyncReadyCallback done, gpointer data) {
  GdkDisplay* display = gtk_widget_get_display(widget);
  // adopt takes over the reference that gdk_display_get_app_launch_context returns and releases it
  // when this function returns.
  auto launch = GRef<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(display));
  g_app_info_launch_default_for_uri_async(address, G_APP_LAUNCH_CONTEXT(launch.get()), nullptr, done, data);
}

void open_with_default_handler(GtkWidget* widget, const std::string& address) {
  // guarded<on_launched> puts the callback behind the exception barrier; the interned scheme
  // string outlives the asynchronous launch, and the const_cast only fits it into a gpointer,
  // which on_launched reads as const again.
  launch_default_handler(widget, address.c_str(), guarded<on_launched>,
                         const_cast<char*>(g_uri_peek_scheme(address.c_str())));
}

GdkModifierType shortcut_modifiers(const GdkEventKey* event) {
  // Masking with GTK's default accelerator mask drops bits such as Num Lock: Ctrl pressed with Num
  // Lock on yields just GDK_CONTROL_MASK.
  return static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
}

bool page_has_keyboard(GtkWindow* window) {
  // The focus is null when no widget has it, and WEBKIT_IS_WEB_VIEW is false for null, so such a
  // window counts as the page not having the keyboard.
  return WEBKIT_IS_WEB_VIEW(gtk_window_get_focus(window));
}

void run_page_script(WebKitWebView* view, std::string_view script, const char* world) {
  // The explicit length lets `script` be a view that is not null-terminated; with no cancellable
  // and no callback, the result and any error go unread.
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), world, nullptr, nullptr,
                                      nullptr, nullptr);
}

std::vector<WindowRef> all_windows(AppState& app) {
  std::lock_guard lock(app.windows_mutex);
  // Returns a copy of the list of references, so callers walk it after the lock is released.
  return app.windows;
}

WindowRef main_window(AppState& app) {
  std::lock_guard lock(app.windows_mutex);
  // The front of the list is taken as the main window.
  return app.windows.empty() ? nullptr : app.windows.front();
}

WindowRef find_window(AppState& app, const std::function<bool(const Window&)>& match) {
  std::lock_guard lock(app.windows_mutex);
  for (const auto& window : app.windows) {
    // `match` runs while windows_mutex is held, so it must not call these walks, which would take
    // the same lock again.
    if (match(*window)) return window;
  }
  return nullptr;
}

}  // namespace zorvane::shell
