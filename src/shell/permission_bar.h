#pragma once
// Site permissions (permission_bar.cpp), main thread: the user's remembered answers, read when
// the application starts and handed to WebKit before any page loads; and each window's prompt
// bar at the top of its box, which asks the user on the wrapped site's requests and refuses
// everyone else's. The bar's state is a part of the window (Window::permission_bar).

#include <glib.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/site_permissions.h"
#include "shell/internal.h"

namespace zorvane::shell {

// The remembered answers, used on the main thread; saves go to one worker thread in order.
struct SitePermissions {
  struct PoolFree {
    void operator()(GThreadPool* pool) const;
  };
  PermissionMemory memory;
  std::optional<std::filesystem::path> file;  // none without a data folder
  std::unique_ptr<GThreadPool, PoolFree> saver;
};

void load_site_permissions(AppState& app);
void attach_permission_bar(Window& window, GtkBox* box);

}  // namespace zorvane::shell
