#include "core/access_rule.h"

#include <glib.h>

#include <algorithm>
#include <string>

#include "core/start_page.h"

namespace zorvane {

bool plain_http_trusted(std::string_view start_page) {
  std::string text(start_page);
  g_autofree char* scheme = g_uri_parse_scheme(text.c_str());
  return scheme != nullptr && g_ascii_strcasecmp(scheme, "http") == 0;
}

Outcome<> check_remote_access(const BridgeCaller& caller, std::span<const RemoteAccessRule> rules) {
  if (caller.stale) return Failure{"refused: the calling function belongs to a page this frame no longer shows"};
  std::string url(caller.frame_url);
  // The parser stops at a NUL, so it would check only the part before it.
  bool whole = url.find('\0') == std::string::npos;
  // The host as written, letter for letter: not mapped from its international form, which
  // would make the domain of other letters ("ℯn.example.org"). Only escapes of plain letters,
  // digits and "-._~" are read, as they are the same characters. WebKit hands over hosts in
  // their ASCII form anyway.
  constexpr auto as_written = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);
  g_autoptr(GUri) parsed = whole ? g_uri_parse(url.c_str(), as_written, nullptr) : nullptr;
  if (parsed == nullptr) return Failure{"refused: the calling page has no address the application can check"};
  // GUri keeps the scheme as written; WebKit hands over URLs with lower-case schemes anyway.
  const char* scheme = g_uri_get_scheme(parsed);
  if (g_ascii_strcasecmp(scheme, std::string(asset_scheme).c_str()) == 0) return {};

  const char* host = g_uri_get_host(parsed);
  std::string_view host_text = host ? host : "";
  bool scheme_trusted = g_ascii_strcasecmp(scheme, "https") == 0 ||
                        (g_ascii_strcasecmp(scheme, "http") == 0 && plain_http_trusted(caller.start_page));
  for (const auto& rule : rules) {
    bool window_listed = std::ranges::find(rule.windows, caller.window_label) != rule.windows.end();
    bool allowed = !caller.shell_facility || rule.shell_api;
    if (!window_listed || !allowed || host_text.empty() || host_text != rule.domain) continue;
    if (scheme_trusted) return {};
    return Failure{"refused: " + std::string(scheme) + " pages of \"" + std::string(host_text) +
                   "\" may not call the application"};
  }
  return Failure{"refused: pages of \"" + std::string(host_text) + "\" in window \"" +
                 std::string(caller.window_label) + "\" may not call the application"};
}

}  // namespace zorvane
