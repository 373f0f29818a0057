#include "core/saved_downloads.h"

#include <gio/gio.h>

#include <nlohmann/json.hpp>
#include <random>

#include "bridge_names.h"

namespace zorvane {

std::string SavedDownloads::add(std::filesystem::path path) {
  std::random_device random;
  char token[33];
  std::snprintf(token, sizeof token, "%08x%08x%08x%08x", random(), random(), random(), random());
  std::lock_guard lock(mutex_);
  by_token_[token] = std::move(path);
  return token;
}

std::optional<std::filesystem::path> SavedDownloads::find(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto found = by_token_.find(token);
  if (found == by_token_.end()) return std::nullopt;
  return found->second;
}

Outcome<std::string> read_show_download_token(const std::string& arguments_json) {
  namespace command = commands::show_download;
  const std::string token(command::token);
  auto arguments = nlohmann::json::parse(arguments_json, nullptr, false);
  if (!arguments.is_object() || !arguments.contains(token) || !arguments[token].is_string()) {
    return Failure{"invalid args for command `" + std::string(command::name) + "`: a string `" + token +
                   "` is required"};
  }
  return arguments[token].get<std::string>();
}

Outcome<> show_in_file_manager(const std::filesystem::path& file) {
  g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return Failure{"the file has no address"};
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    const char* items[] = {uri, nullptr};
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply) return {};
  }
  g_autofree char* folder = g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr);
  g_clear_error(&error);
  if (folder && g_app_info_launch_default_for_uri(folder, nullptr, &error)) return {};
  return Failure{std::string("the file manager could not be opened: ") + (error ? error->message : "no address")};
}

}  // namespace zorvane
