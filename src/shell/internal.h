#pragma once
// The shell's own state on GTK/WebKitGTK. Only src/shell/*.cpp include this.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/gobject_ref.h"
#include "shell/shell.h"

namespace zorvane::shell {

struct AppState;

struct Window {
  std::string label;
  AppState* app = nullptr;  // the application outlives every window
  std::thread::id main_thread;
  GRef<GtkWindow> window;
  GRef<WebKitWebView> view;
};

struct AppState {
  Settings settings;
  Builder builder;
  std::thread::id main_thread = std::this_thread::get_id();
  GRef<WebKitWebContext> context;
  GMainLoop* loop = nullptr;  // owned by run()

  std::mutex windows_mutex;  // windows are added on the main thread and looked up anywhere
  std::vector<WindowRef> windows;
};

// Runs `work` on the main loop; FIFO for calls from one thread. Returns at once.
void run_on_main(std::function<void()> work);

bool on_main_thread(const Window& window);

}  // namespace zorvane::shell
