// Connects the shell's command calls and web-view downloads to the command and download logic.
// download_host wraps the main window, the Downloads folder and the shared SavedDownloads into the
// callbacks of a DownloadHost. invoke_handler and both web download callbacks build a fresh host
// for each use. Commands and the stale-file sweep run on tasks from shell::spawn_task. A task that
// cannot start is logged, and for a command it is also reported to the caller.
#define G_LOG_DOMAIN "zorvane-downloads"

#include "program/invoke_handler.h"

#include <glib.h>

#include <memory>

#include "program/show_toast.h"
#include "program/get_window.h"
#include "core/unnamed_file.h"

namespace zorvane {
namespace {}  // namespace

DownloadHost download_host(const shell::AppHandle& app, const std::shared_ptr<SavedDownloads>& saved) {
  // The window is looked up by label each time a host is built, and it may be empty.
  shell::WindowRef window = shell::get_window(app, main_window_label);
  return DownloadHost{
      .show_message =
          [window](std::string message) {
            // With no main window, the message is dropped without a log entry.
            if (window) show_toast(window, message);
          },
      .download_dir = [app] { return shell::download_dir(app); },
      .show_progress =
          [window](std::string name, std::function<void()> cancel) {
            auto line = shell::open_download_line(window, std::move(name), std::move(cancel));
            return ProgressDisplay{
                .update =
                    [line](std::uint64_t received, std::optional<std::uint64_t> total) {
                      shell::update_download_line(line, received, total);
                    },
                .held = line,
            };
          },
      .show_saved_message =
          [window, saved](std::string message, std::filesystem::path path) {
            // saved->add registers the file and returns the token that makes the toast clickable.
            // The token is registered only when a window exists to show it.
            if (window) show_toast(window, message, saved->add(std::move(path)));
          },
      .saved_download = [saved](const std::string& token) { return saved->find(token); },
  };
}

shell::WebDownloadHandler web_download_handler(std::shared_ptr<SavedDownloads> saved) {
  return shell::WebDownloadHandler{
      .claim = [saved](shell::AppHandle app,
                       shell::WebDownloadStart start) { return claim_web_download(download_host(app, saved), start); },
      .ended =
          [saved](shell::AppHandle app, shell::WebDownloadEnd end) {
            // The end toast has told the user; the reason goes to the log.
            auto saved_to = end_web_download(download_host(app, saved), end);
            // A download that was not kept is logged at debug level only.
            if (!saved_to)
              g_debug("the web view's download of %s was not kept: %s", end.suggested_name.c_str(),
                      saved_to.failure().c_str());
          },
  };
}

void remove_stale_downloads(const shell::AppHandle& app) {
  auto started = shell::spawn_task([app] {
    auto folder = shell::download_dir(app);
    // Without a Downloads folder there is nothing to sweep, and nothing is logged.
    if (!folder) return;
    auto removed = remove_stale_partial_files(*folder);
    if (!removed) g_debug("partial files not looked for: %s", removed.failure().c_str());
  });
  if (!started) g_warning("partial files not looked for: %s", started.failure().c_str());
}

void invoke_handler(shell::AppHandle app, shell::CommandCall call, std::shared_ptr<SavedDownloads> saved) {
  auto command = find_command(call.name);
  if (!command) {
    // Unknown names are rejected on the calling thread, and no task is started for them.
    call.responder.reject(command_not_found_text(call.name));
    return;
  }
  // Shared with the task so that the call can still be answered if no task can be started.
  auto shared = std::make_shared<shell::CommandCall>(std::move(call));
  // The task owns copies of the command, the app handle and the download registry. The call itself
  // is moved out of the shared holder only when the task runs.
  auto started = shell::spawn_task([command = *command, app = std::move(app), shared, saved = std::move(saved)] {
    run_command(command, download_host(app, saved), std::move(*shared));
  });
  if (!started) {
    g_warning("command %s not run: %s", shared->name.c_str(), started.failure().c_str());
    // The caller's rejection carries the text of the spawn failure.
    shared->responder.reject(started.failure());
  }
}

}  // namespace zorvane
