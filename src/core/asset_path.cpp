/*
 * Turns a percent-encoded request path into a bundle key, decoding one segment at a time and
 * refusing any segment that could reach outside the bundle.
 */
#include "core/asset_path.h"

#include <glib.h>

namespace zorvane {

std::optional<std::string> asset_key(std::string_view request_path) {
  std::string key;
  std::string_view rest = request_path;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (true) {
    auto slash = rest.find('/');
    std::string segment(rest.substr(0, slash));
    // Escaped separators would let one segment turn into several after decoding.
    g_autofree gchar* decoded = g_uri_unescape_segment(segment.data(), segment.data() + segment.size(), "/\\");
    if (decoded == nullptr) return std::nullopt;
    std::string_view name = decoded;
    if (name == "." || name == ".." || name.find('\\') != std::string_view::npos) return std::nullopt;
    if (slash == std::string_view::npos) {
      key += "/";
      // A trailing slash leaves an empty last segment, so "/docs/" gives "/docs/index.html" and ""
      // gives "/index.html".
      key += name.empty() ? "index.html" : name;
      return key;
    }
    if (name.empty()) return std::nullopt;  // "//" inside a path
    key += "/";
    key += name;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace zorvane
