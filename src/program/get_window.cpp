#include "program/get_window.h"

#include "program/embedded.h"
#include "page_globals.h"
#include "util/fatal.h"

namespace zorvane {

shell::WindowRef get_window(const shell::AppHandle& app, KovaConfig config, std::filesystem::path) {
  if (config.windows.empty()) fatal("At least one window configuration is required");
  WindowConfig& entry = config.windows.front();
  if (entry.url_type != "web" && entry.url_type != "local") fatal("url type can only be web or local");

  shell::WindowDescription description{
      .label = main_window_label,
      .url = std::move(entry.url),
      .title = "",
      .user_agent = config.user_agent.current(),
      .visible = false,
      .resizable = entry.resizable,
      .fullscreen = entry.fullscreen,
      .width = entry.width,
      .height = entry.height,
      .file_drop_enabled = false,
      .init_scripts = {std::string(embedded::component_script), std::string(embedded::event_script),
                       std::string(embedded::style_script)},
      .title_bar_style = entry.transparent ? shell::TitleBarStyle::Transparent : shell::TitleBarStyle::Visible,
  };
  if (entry.transparent) {
    description.init_scripts.push_back("window." + std::string(page_globals::transparent_title_bar) + " = true;");
  }

  auto window = shell::create_window(app, std::move(description));
  if (!window) fatal("Failed to build window: " + window.failure());
  return std::move(window).value();
}

}  // namespace zorvane
