#pragma once
// The application configuration records, filled from the embedded configuration document.

#include <optional>
#include <string>
#include <vector>

#include "core/access_rule.h"

namespace zorvane {

template <class T>
struct PlatformSpecific {
  T macos;
  T linux;  // the build uses strict C++20, where "linux" is not a predefined macro
  T windows;

  // The value for the system this program is built for, chosen at build time.
  const T& current() const {
#if defined(__APPLE__)
    return macos;
#elif defined(_WIN32)
    return windows;
#else
    return linux;
#endif
  }
};

struct WindowConfig {
  std::string url;
  bool transparent = false;
  bool fullscreen = false;
  double width = 0;
  double height = 0;
  bool resizable = false;
  std::string url_type;
};

struct KovaConfig {
  std::vector<WindowConfig> windows;
  PlatformSpecific<std::string> user_agent;
  PlatformSpecific<bool> menu;
  PlatformSpecific<bool> system_tray;
  // The settings-folder files injected into the wrapped site's pages, in order; empty when
  // `inject` is anything but a list of strings, which the reader skips as it always has.
  std::vector<std::string> inject;
};

// The record read from the shell settings document. The program uses only the product name,
// which a document may lack (the data directory then cannot be named); the other keys are read
// so that a document the build would refuse is refused here too (cmake/shell_settings.py keeps
// the same rules, and the build embeds the values).
struct ShellSettings {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::optional<std::string> identifier;
  std::vector<RemoteAccessRule> remote_access;
  std::string icon_path = "png/icon_512.png";  // relative to the settings folder
  std::string dist_dir = "../dist";            // the asset bundle, relative to the settings folder
};

}  // namespace zorvane
