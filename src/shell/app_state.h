#pragma once
// The application's state: made by run() (app.cpp) as a main-thread shared object, so workers
// may hold it through an AppHandle; every member is used on the main thread but the window
// list, which its lock guards. Each facility's share is declared in the facility's header.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/internal.h"
#include "shell/notifications.h"
#include "shell/permission_bar.h"
#include "shell/window_state.h"

namespace zorvane::shell {

struct Tray;          // tray.cpp
struct UnreadCount;   // unread_badge.cpp
struct StartAtLogin;  // start_at_login.cpp
struct UserContent;   // user_content.cpp

struct AppState : std::enable_shared_from_this<AppState> {
  Settings settings;
  Builder builder;
  std::thread::id main_thread = std::this_thread::get_id();
  GRef<WebKitWebContext> context;
  GtkApplication* application = nullptr;  // owned by run(); null once it returns

  std::mutex windows_mutex;  // windows are added on the main thread and looked up anywhere
  std::vector<WindowRef> windows;

  WindowStateStore window_state;
  SitePermissions permissions;
  Notifications notifications;
  std::shared_ptr<UserContent> user_content;
  bool start_hidden = false;   // --hidden
  std::shared_ptr<Tray> tray;  // with builder.tray and a session bus
  std::shared_ptr<UnreadCount> unread;
  std::shared_ptr<StartAtLogin> start_at_login;
};

}  // namespace zorvane::shell
