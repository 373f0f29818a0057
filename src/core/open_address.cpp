/*
 * Accepts an address for the default handler only when GLib parses it as absolute and its scheme
 * is http or https with a non-empty host, mailto or tel.
 */
#include "core/open_address.h"

#include <glib.h>

#include <string>

namespace zorvane {

Outcome<> check_openable_address(std::string_view address) {
  std::string text(address);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (uri == nullptr) return Failure{"cannot open the address: it is not a valid absolute address"};
  // Lower-casing the scheme makes "HTTPS:" count as https and puts it in lower case in the refusal
  // text.
  g_autofree gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  std::string_view kind = scheme;
  if (kind == "http" || kind == "https") {
    const char* host = g_uri_get_host(uri);
    if (host == nullptr || *host == '\0') return Failure{"cannot open the address: a web address needs a host"};
    return {};
  }
  if (kind == "mailto" || kind == "tel") return {};
  return Failure{"cannot open the address: \"" + std::string(kind) +
                 ":\" addresses are not opened; only http, https, mailto and tel are"};
}

}  // namespace zorvane
