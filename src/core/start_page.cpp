/*
 * Turns a configured start page into a loadable URL and picks out the host name worth looking up
 * early.
 */
#include "core/start_page.h"

#include <glib.h>

namespace zorvane {

std::string resolve_start_page(std::string_view url) {
  std::string text(url);
  if (g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return text;
  std::string path = text;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return std::string(asset_origin) + "/" + path;
}

std::optional<std::string> start_host_to_resolve(std::string_view url) {
  std::string text(url);
  g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return std::nullopt;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (g_strcmp0(scheme, "http") != 0 && g_strcmp0(scheme, "https") != 0) return std::nullopt;
  if (host == nullptr || *host == '\0' || g_hostname_is_ip_address(host)) return std::nullopt;
  return std::string(host);
}

}  // namespace zorvane
