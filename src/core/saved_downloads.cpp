/*
 * Maps random tokens to completed download paths under a mutex, reads the token from a
 * show_download call, and shows a file in the file manager. A token is 16 random bytes as 32
 * lowercase hex characters, and find returns the stored path or nothing. Showing tries the
 * ShowItems call on the session bus and falls back to opening the parent folder.
 */
#include "core/saved_downloads.h"

#include <gio/gio.h>
#include <sys/random.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

#include "bridge_names.h"

namespace zorvane {

std::string SavedDownloads::add(std::filesystem::path path) {
  // From the kernel's random source, so that no two processes, nor a page guessing, meet the
  // same token.
  unsigned char bytes[16];
  std::size_t filled = 0;
  // Retries on EINTR and on short reads; any other error throws.
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  std::string token;
  for (unsigned char byte : bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    // High nibble first: the byte 0x3a gives "3a".
    token += hex[byte >> 4];
    token += hex[byte & 0xf];
  }
  // Only the map insertion is locked; an existing entry under the same token would be replaced.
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
  // Without exceptions, bad JSON gives a discarded value, which is not an object and so meets the
  // same failure.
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
    // One file address and an empty startup id, with a 10000 ms timeout.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply) return {};
  }
  // Reached when there is no bus or the call failed; the error is cleared so the message reports
  // the launch, or "no address" when the folder has no URI.
  g_autofree char* folder = g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr);
  g_clear_error(&error);
  if (folder && g_app_info_launch_default_for_uri(folder, nullptr, &error)) return {};
  return Failure{std::string("the file manager could not be opened: ") + (error ? error->message : "no address")};
}

}  // namespace zorvane
