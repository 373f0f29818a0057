#include "core/navigation_rules.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <string>

#include "core/start_page.h"

namespace zorvane {
namespace {

// What the web view shows by itself (webkit-pdfjs-viewer: its own PDF viewer, framed into a
// PDF document). Anything else, it could only answer with an error page.
constexpr std::array<std::string_view, 9> engine_schemes = {
    "http", "https", asset_scheme, "about", "data", "blob", "file", "javascript", "webkit-pdfjs-viewer"};
constexpr std::array<std::string_view, 2> handoff_schemes = {"mailto", "tel"};

// Room for the window manager's frame around a pop-up's content.
constexpr int frame_margin = 48;

// "host:port" with the scheme's default port left out, letters in lower case, as a page's
// `location.host`; empty for text that is no web address.
std::string host_and_port(std::string_view address) {
  std::string text(address);
  g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr || g_uri_get_host(uri) == nullptr || *g_uri_get_host(uri) == '\0') return {};
  g_autofree gchar* host = g_ascii_strdown(g_uri_get_host(uri), -1);
  std::string result = host;
  int port = g_uri_get_port(uri);
  std::string_view scheme = g_uri_get_scheme(uri);
  bool default_port = port == -1 || (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
  if (!default_port) result += ":" + std::to_string(port);
  return result;
}

}  // namespace

AddressKind classify_address(std::string_view address) {
  std::string text(address);
  const char* scheme = g_uri_peek_scheme(text.c_str());  // lower case, interned
  if (scheme == nullptr) return AddressKind::Refused;
  std::string_view name = scheme;
  if (std::ranges::find(engine_schemes, name) != engine_schemes.end()) return AddressKind::Engine;
  if (std::ranges::find(handoff_schemes, name) != handoff_schemes.end()) return AddressKind::Handoff;
  return AddressKind::Refused;
}

bool is_web_address(std::string_view address) {
  std::string text(address);
  const char* scheme = g_uri_peek_scheme(text.c_str());
  if (scheme == nullptr || (g_strcmp0(scheme, "http") != 0 && g_strcmp0(scheme, "https") != 0)) return false;
  return !host_and_port(address).empty();
}

LinkRoute route_opened_link(std::string_view link, std::string_view page) {
  switch (classify_address(link)) {
    case AddressKind::Refused: return LinkRoute::Refused;
    case AddressKind::Handoff: return LinkRoute::DefaultHandler;
    case AddressKind::Engine: break;
  }
  if (!is_web_address(link)) return LinkRoute::InView;
  std::string page_host = host_and_port(page);
  if (page_host.empty() || page_host != host_and_port(link)) return LinkRoute::DefaultHandler;
  return LinkRoute::InView;
}

PopupSize popup_size(int requested_width, int requested_height, int area_width, int area_height) {
  auto fit = [](int requested, int fallback, int minimum, int area) {
    int value = std::max(requested > 0 ? requested : fallback, minimum);
    if (area > 0) value = std::min(value, std::max(area - frame_margin, 1));
    return value;
  };
  return {fit(requested_width, 500, 200, area_width), fit(requested_height, 600, 150, area_height)};
}

}  // namespace zorvane
