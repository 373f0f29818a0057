#pragma once
// The shell's start-up settings, fixed at build time (see cmake/embed.py).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane::shell {

// Pages of `domain` may use the script bridge in windows whose label is in `windows`: its
// commands always, the shell's own facilities (open, drag, full screen) when `shell_api`.
struct RemoteAccessRule {
  std::string domain;
  std::vector<std::string> windows;
  bool shell_api = true;
};

// One file of the asset bundle, served under the application's own origin.
struct AssetFile {
  std::string_view path;  // "/index.html"
  std::string_view mime_type;
  std::span<const unsigned char> data;  // as stored: Brotli-compressed when `brotli`
  bool brotli = false;
  std::size_t size = 0;  // decoded length
};

struct Settings {
  std::string product_name;
  std::string version;
  std::string identifier;
  // The identifier as a valid application id: the GTK application id, the desktop id and the
  // installed program's name (cmake/app_files.py derives it).
  std::string application_id;
  // The profile this process runs, chosen on the command line; empty for the default profile
  // (core/profile.h names its folders and instance).
  std::string profile;
  std::vector<RemoteAccessRule> remote_access;
  std::span<const unsigned char> icon_png;
  std::vector<AssetFile> assets;
};

}  // namespace zorvane::shell
