#include "shell/core/start_page.h"

#include <glib.h>

namespace zorvane::shell {

std::string resolve_start_page(std::string_view url) {
  std::string text(url);
  if (g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) return text;
  std::string path = text;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return std::string(asset_origin) + "/" + path;
}

}  // namespace zorvane::shell
