#pragma once
// The shell's start-up settings, fixed at build time (see cmake/embed.py).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/access_rule.h"

namespace zorvane::shell {

// One file of the asset bundle, served under the application's own origin.
struct AssetFile {
  std::string_view path;  // "/index.html"
  std::string_view mime_type;
  std::span<const unsigned char> data;  // as stored: Brotli-compressed when `brotli`
  bool brotli = false;
  std::size_t size = 0;  // decoded length
};

// A file of kova.json's `inject` list, embedded at build time.
enum class InjectKind { StyleSheet, Script };
struct InjectedFile {
  std::string_view path;  // as the list names it, relative to the settings folder
  InjectKind kind = InjectKind::StyleSheet;
  std::string_view source;
};

// The settings folder's content-blockers.json, as embedded: compiled once into the engine's
// filter store and kept there under `identifier`, which changes with the list's content.
struct ContentBlockers {
  std::string identifier;               // empty: the folder has no list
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
  ContentBlockers content_blockers;
};

}  // namespace zorvane::shell
