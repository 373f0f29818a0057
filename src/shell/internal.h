#pragma once
// What every file of the shell shares: the window record. Each feature's functions are in
// its own header, the main loop's queue in tasks.h. Only src/shell/*.cpp include this. Main thread
// unless said otherwise; GLib, GTK and WebKit call only guarded<function>s (callback_guard.h).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <thread>  // std::thread::id

#include "shell/gobject_ref.h"
#include "shell/shell.h"
#include "util/callback_guard.h"

namespace zorvane::shell {

struct AppState;  // app_state.h
struct FindBar;   // and the window's other parts, each in its feature's file
struct PrintMemory;
struct PermissionBar;
struct LoadRecovery;

// One window, made by create_window (window.cpp) and kept until the process ends. The parts
// come after the GtkWindow and the view, so they are destroyed first: each disconnects its
// handlers from the view while the view is still held.
struct Window {
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() {  // the handlers given the record itself go first
    if (view) g_signal_handlers_disconnect_by_data(view.get(), this);
    if (window) g_signal_handlers_disconnect_by_data(window.get(), this);
  }
  std::string label;
  std::string start_page;   // as loaded: the bridge trusts plain-http pages only for an http start page
  AppState* app = nullptr;  // the application outlives every window
  std::thread::id main_thread;
  GRef<GtkWindow> window;
  GRef<WebKitWebView> view;
  GtkBox* download_bar = nullptr;                 // download_bar.cpp; owned by the widget tree
  std::shared_ptr<FindBar> find_bar;              // find_bar.cpp
  std::shared_ptr<PrintMemory> print_memory;      // print.cpp
  std::shared_ptr<PermissionBar> permission_bar;  // permission_bar.cpp
  std::shared_ptr<LoadRecovery> load_recovery;    // load_recovery.cpp
  bool put_away = false;                          // hidden to the tray (tray.cpp)
};

bool on_main_thread(const Window& window);

}  // namespace zorvane::shell
