#include "program/run_app.h"

#include "core/data_dir.h"
#include "program/embedded.h"
#include "program/invoke_handler.h"
#include "core/kova_config.h"
#include "core/menu.h"
#include "program/get_window.h"
#include "program/window_events.h"
#include "core/startup_trace.h"
#include "core/version.h"
#include "shell/shell.h"
#include "util/fatal.h"

namespace zorvane {

int run_app(std::vector<std::string> command_line) {
  auto [config, shell_settings] = get_kova_config();
  shell::Menu menu = build_menu();
  auto data_dir = get_data_dir(std::move(shell_settings));
  shell::trace_startup("settings");

  shell::Builder builder;
  if (config.menu.current()) {
    builder.menu = std::move(menu);
    builder.on_menu_event = menu_event_handle;
  }
  builder.window_state = true;
  builder.tray = config.system_tray.current();
  builder.command_line = std::move(command_line);
  if (!config.windows.empty()) builder.start_page = config.windows.front().url;
  auto saved_downloads = std::make_shared<SavedDownloads>();
  builder.on_command = [saved_downloads](shell::AppHandle app, shell::CommandCall call) {
    invoke_handler(std::move(app), std::move(call), saved_downloads);
  };
  builder.on_web_download = web_download_handler(saved_downloads);
  builder.setup = [config = std::move(config), data_dir = std::move(data_dir)](shell::AppHandle app) mutable {
    remove_stale_downloads(app);
    shell::WindowRef window = get_window(app, std::move(config), std::move(data_dir));
    if (!shell::show_at_start(window)) fatal_without_text();
    shell::trace_startup("window shown");
  };
  builder.on_window_event = window_event_handle;

  shell::Settings settings = embedded::compiled_shell_settings();
  if (auto version = shell::parse_version(settings.version); !version) fatal(version.failure());
  auto ran = shell::run(std::move(builder), std::move(settings));
  if (!ran) fatal("Failed to run application: " + ran.failure());
  return ran.value();
}

}  // namespace zorvane
