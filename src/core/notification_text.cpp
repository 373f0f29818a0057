#include "core/notification_text.h"

#include <glib.h>

#include <charconv>

namespace zorvane {
namespace {

constexpr std::string_view id_prefix = "web-notification-";

bool is_space(gunichar c) {
  return g_unichar_isspace(c) != 0;
}

// Control characters become spaces (line breaks too, unless `keep_lines`), white space is
// trimmed at both ends and the text cut to `limit` characters.
std::string shape(std::string_view text, bool keep_lines, std::size_t limit) {
  if (text.empty()) return {};  // an empty view may have no data at all
  g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::u32string characters;
  for (const char* p = valid; *p != '\0'; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c == '\r') continue;  // a CR LF pair is one line break
    bool line_break = c == '\n';
    if ((line_break && !keep_lines) || (!line_break && (g_unichar_iscntrl(c) || c == 0x2028 || c == 0x2029))) {
      c = ' ';
    }
    characters.push_back(c);
  }
  std::size_t start = 0;
  while (start < characters.size() && is_space(characters[start])) ++start;
  std::size_t end = characters.size();
  while (end > start && is_space(characters[end - 1])) --end;
  bool cut = end - start > limit;
  if (cut) {
    end = start + limit - 1;
    while (end > start && is_space(characters[end - 1])) --end;
  }
  std::string result;
  char buffer[6];
  for (std::size_t i = start; i < end; ++i) {
    result.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(characters[i], buffer)));
  }
  if (cut) result += "…";
  return result;
}

}  // namespace

std::string notification_id(std::uint64_t page_id) {
  return std::string(id_prefix) + std::to_string(page_id);
}

std::optional<std::uint64_t> page_notification_id(std::string_view id) {
  if (!id.starts_with(id_prefix)) return std::nullopt;
  std::string_view digits = id.substr(id_prefix.size());
  // Only the form notification_id() writes: digits, no sign, no leading zero.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

NotificationText shape_notification(std::string_view title, std::string_view body, std::string_view site_name) {
  NotificationText text{shape(title, false, notification_title_limit), shape(body, true, notification_body_limit)};
  if (text.title.empty()) text.title = shape(site_name, false, notification_title_limit);
  return text;
}

}  // namespace zorvane
