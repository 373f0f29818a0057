/*
 * Builds the main window from the first window entry of the configuration. It checks the entry,
 * fills a hidden window description with the embedded page scripts and injected files, and asks
 * the shell to create the window. Each failed check stops the program through fatal.
 */
#include "program/get_window.h"

#include <algorithm>

#include "program/embedded.h"
#include "page_globals.h"
#include "util/fatal.h"

namespace zorvane {

// config is taken by value, so moving the entry's url into the description leaves the caller's
// copy as it was.
shell::WindowRef get_window(const shell::AppHandle& app, KovaConfig config, std::filesystem::path) {
  if (config.windows.empty()) fatal("At least one window configuration is required");
  WindowConfig& entry = config.windows.front();
  // Only the exact strings "web" and "local" pass. Any other value, including an empty one, stops
  // the program.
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
      .site_files = {},
      .title_bar_style = entry.transparent ? shell::TitleBarStyle::Transparent : shell::TitleBarStyle::Visible,
  };
  // The build embeds exactly the files the list names (cmake/embed.py), in its order.
  auto embedded_files = embedded::injected_files();
  // Each path is matched exactly against InjectedFile::path, and the files are added in the order
  // config.inject lists them. A path the build did not embed stops the program.
  for (const auto& path : config.inject) {
    auto found = std::ranges::find(embedded_files, path, &shell::InjectedFile::path);
    if (found == embedded_files.end()) fatal("The injected file " + path + " is not in the program");
    description.site_files.push_back(*found);
  }
  // This script is appended after the three embedded scripts, and sets the page's
  // transparent-title-bar global to true.
  if (entry.transparent) {
    description.init_scripts.push_back("window." + std::string(page_globals::transparent_title_bar) + " = true;");
  }

  auto window = shell::create_window(app, std::move(description));
  if (!window) fatal("Failed to build window: " + window.failure());
  return std::move(window).value();
}

}  // namespace zorvane
