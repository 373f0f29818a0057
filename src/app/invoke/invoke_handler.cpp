/*
 * Connects the shell's command calls and web-view downloads to the download commands. A
 * DownloadHost is built from the application handle each time one is needed. invoke_handler
 * rejects unknown names at once on the calling thread and runs known commands on a spawned task.
 */
#include "app/invoke/invoke_handler.h"

#include <memory>

#include "app/window/get_window.h"
#include "util/show_toast.h"

namespace zorvane {

DownloadHost download_host(const shell::AppHandle& app) {
  // The main window is looked up when the host is made, so a host made while no main window exists
  // drops every toast.
  shell::WindowRef window = shell::get_window(app, main_window_label);
  return DownloadHost{
      .show_message = [window](std::string message) {
        if (window) show_toast(window, message);
      },
      .download_dir = [app] { return shell::download_dir(app); },
  };
}

shell::WebDownloadHandler web_download_handler() {
  return shell::WebDownloadHandler{
      .claim = [](shell::AppHandle app, std::string suggested_name) {
        return claim_web_download(download_host(app), suggested_name);
      },
      .ended = [](shell::AppHandle app, bool completed) { end_web_download(download_host(app), completed); },
  };
}

void invoke_handler(shell::AppHandle app, shell::CommandCall call) {
  auto command = find_command(call.name);
  if (!command) {
    call.responder.reject(command_not_found_text(call.name));
    return;
  }
  // Shared with the task so that the call can still be answered if no task can be started.
  auto shared = std::make_shared<shell::CommandCall>(std::move(call));
  // The task owns the call through `shared` and moves it out only when it runs.
  auto started = shell::spawn_task([command = *command, app = std::move(app), shared] {
    run_command(command, download_host(app), std::move(*shared));
  });
  // If the task never starts, the call is still here to be rejected with the spawn failure.
  if (!started) shared->responder.reject(started.failure());
}

}  // namespace zorvane
