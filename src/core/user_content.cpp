#include "core/user_content.h"

#include <glib.h>

#include <algorithm>
#include <system_error>

#include "core/access_rule.h"
#include "util/small_file.h"

namespace zorvane::shell {

std::vector<std::string> wrapped_site_patterns(std::span<const RemoteAccessRule> rules, std::string_view window_label,
                                               std::string_view start_page) {
  std::string page(start_page);
  g_autofree char* scheme = g_uri_parse_scheme(page.c_str());
  bool plain_http_trusted = scheme != nullptr && g_ascii_strcasecmp(scheme, "http") == 0;
  std::vector<std::string> patterns;
  for (const auto& rule : rules) {
    if (std::ranges::find(rule.windows, window_label) == rule.windows.end() || rule.domain.empty()) continue;
    // A domain the pattern syntax would read otherwise (a path, a wildcard, a port) matches nothing.
    if (rule.domain.find_first_of("/*:?#@ ") != std::string::npos) continue;
    patterns.push_back("https://" + rule.domain + "/*");
    if (plain_http_trusted) patterns.push_back("http://" + rule.domain + "/*");
  }
  return patterns;
}

UserFiles user_files(const std::filesystem::path& config_folder) {
  return UserFiles{.style_sheet = config_folder / "user.css", .script = config_folder / "user.js"};
}

Outcome<std::optional<std::string>> read_user_file(const std::filesystem::path& file) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(file, error);
  if (status.type() == std::filesystem::file_type::not_found) return std::optional<std::string>();
  auto text = read_small_regular_file(file, user_file_size_limit);
  if (!text) return Failure{text.failure()};
  return std::optional<std::string>(std::move(text).value());
}

}  // namespace zorvane::shell
