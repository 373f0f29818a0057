// The window-state facility on GTK: loads the saved states when the application starts,
// restores a window's state while it is still hidden, refreshes the record on each close
// request and at exit, and saves the file at exit.

#define G_LOG_DOMAIN "zorvane-window-state"

#include <gdk/gdkwayland.h>

#include <algorithm>
#include <cmath>

#include "core/profile.h"
#include "core/user_dirs.h"
#include "core/window_state_logic.h"
#include "shell/app_state.h"
#include "shell/window_state.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

// X11 and cairo refuse surfaces beyond this many pixels on a side.
constexpr double largest_window_side = 32767;

ScreenRect physical_rect(const GdkRectangle& logical, int scale) {
  return ScreenRect{logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale};
}

// GTK takes and gives application (logical) pixels; the record's positions are physical,
// so they go through the window's scale factor.
class GtkStatefulWindow final : public StatefulWindow {
 public:
  explicit GtkStatefulWindow(Window& window) : window_(window) {}

  Outcome<> set_decorated(bool decorated) override {
    if (!exists()) return gone();
    gtk_window_set_decorated(gtk(), decorated);
    return {};
  }

  Outcome<> set_content_size(double width, double height) override {
    if (!exists()) return gone();
    auto usable = [](double side) { return std::isfinite(side) && side >= 1 && side <= largest_window_side; };
    if (!usable(width) || !usable(height)) return Failure{"the window size is out of range"};
    int w = static_cast<int>(std::lround(width));
    int h = static_cast<int>(std::lround(height));
    if (!gtk_window_get_resizable(gtk())) {
      // GTK pins a fixed-size window to its default size and its content's size request.
      gtk_window_set_default_size(gtk(), w, h);
      if (window_.view) gtk_widget_set_size_request(GTK_WIDGET(window_.view.get()), w, h);
    }
    gtk_window_resize(gtk(), w, h);
    return {};
  }

  Outcome<> set_outer_position(PhysicalPoint position) override {
    if (!exists()) return gone();
    int scale = scale_factor();
    gtk_window_move(gtk(), position.x / scale, position.y / scale);
    return {};
  }

  Outcome<> maximize() override {
    if (!exists()) return gone();
    gtk_window_maximize(gtk());
    return {};
  }

  Outcome<> set_fullscreen(bool fullscreen) override {
    if (!exists()) return gone();
    set_full_screen(gtk(), fullscreen);
    return {};
  }

  Outcome<> show_and_focus() override {
    if (!exists()) return gone();
    // Started with --hidden: show_at_start puts the window away instead.
    if (window_.app && window_.app->start_hidden) return {};
    show_and_present(gtk());
    return {};
  }

  std::vector<ScreenRect> screens() override {
    std::vector<ScreenRect> found;
    if (!exists()) return found;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtk()));
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle geometry;
      gdk_monitor_get_geometry(monitor, &geometry);
      found.push_back(physical_rect(geometry, gdk_monitor_get_scale_factor(monitor)));
    }
    return found;
  }

  Outcome<bool> is_maximized() override {
    if (!exists()) return gone();
    return static_cast<bool>(gtk_window_is_maximized(gtk()));
  }

  Outcome<bool> is_fullscreen() override {
    if (!exists()) return gone();
    return is_full_screen(gtk());
  }

  Outcome<bool> is_decorated() override {
    if (!exists()) return gone();
    return static_cast<bool>(gtk_window_get_decorated(gtk()));
  }

  Outcome<bool> is_visible() override {
    if (!exists()) return gone();
    return is_shown(gtk());
  }

  Outcome<PhysicalSize> content_size() override {
    if (!exists()) return gone();
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk(), &width, &height);
    int scale = scale_factor();
    return PhysicalSize{static_cast<double>(width) * scale, static_cast<double>(height) * scale};
  }

  Outcome<std::optional<Screen>> current_screen() override {
    if (!exists()) return gone();
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(gtk()));
    if (surface == nullptr) return std::optional<Screen>();
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
    if (monitor == nullptr) return std::optional<Screen>();
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    int scale = gdk_monitor_get_scale_factor(monitor);
    return std::optional<Screen>(Screen{physical_rect(geometry, scale), static_cast<double>(scale)});
  }

  Outcome<PhysicalPoint> outer_position() override {
    if (!exists()) return gone();
    int x = 0;
    int y = 0;
    gtk_window_get_position(gtk(), &x, &y);  // the frame's corner under the default gravity
    int scale = scale_factor();
    return PhysicalPoint{x * scale, y * scale};
  }

  // A Wayland client never learns where its window is; GTK reports the offset of the content
  // within its own shadow instead, and a move request does nothing.
  bool has_position() override {
    return !(exists() && GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(gtk()))));
  }

 private:
  bool exists() const { return static_cast<bool>(window_.window); }
  static Failure gone() { return Failure{"the window does not exist"}; }
  GtkWindow* gtk() const { return window_.window.get(); }
  int scale_factor() const { return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(gtk()))); }

  Window& window_;
};

// --- Work-around: GTK reads the window system's reports only from the main loop ------------
// A quit can arrive before the main loop has read what the window system last reported (a
// move or resize just made). Take in the pending size and state reports so the refresh sees
// the window as it is; the rest is dropped, as the application is ending. Can go once the
// state is recorded as the reports come (configure and window-state events), not read from
// GTK at the exit.
void take_pending_window_reports() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  gdk_display_sync(display);
  while (GdkEvent* event = gdk_display_get_event(display)) {
    if (event->type == GDK_CONFIGURE || event->type == GDK_WINDOW_STATE) gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// --- End of the work-around ---------------------------------------------------------------

}  // namespace

void window_state_on_init(AppState& app) {
  std::lock_guard lock(app.window_state.mutex);
  app.window_state.file = window_state_file(process_environment(), profile_folder_name(app.settings));
  if (app.window_state.file) app.window_state.cache = load_window_state_file(*app.window_state.file);
}

void window_state_on_view_ready(AppState& app, Window& window) {
  std::lock_guard lock(app.window_state.mutex);
  GtkStatefulWindow target(window);
  restore_window_state(app.window_state.cache, window.label, target);
}

void window_state_on_close_requested(AppState& app, Window& window) {
  std::lock_guard lock(app.window_state.mutex);
  GtkStatefulWindow target(window);
  if (auto refreshed = refresh_window_state(app.window_state.cache[window.label], target); !refreshed) {
    g_debug("the state of window %s was not recorded on close: %s", window.label.c_str(), refreshed.failure().c_str());
  }
}

void window_state_on_exit(AppState& app) {
  std::vector<WindowRef> windows = all_windows(app);
  std::lock_guard lock(app.window_state.mutex);
  if (!app.window_state.file) return;
  take_pending_window_reports();
  for (const auto& window : windows) {
    GtkStatefulWindow target(*window);
    if (auto refreshed = refresh_window_state(app.window_state.cache[window->label], target); !refreshed) {
      g_warning("the window state was not saved: window %s: %s", window->label.c_str(), refreshed.failure().c_str());
      return;
    }
  }
  if (auto saved = save_window_state_file(*app.window_state.file, app.window_state.cache); !saved) {
    g_warning("the window state was not saved to %s: %s", app.window_state.file->c_str(), saved.failure().c_str());
  } else {
    g_debug("window state saved to %s", app.window_state.file->c_str());
  }
}

}  // namespace zorvane::shell
