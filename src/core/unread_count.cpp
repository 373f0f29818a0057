#include "core/unread_count.h"

#include <algorithm>
#include <cctype>

namespace zorvane {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "N", "N,NNN" or "N+" as written inside a pair of brackets; nothing for any other text.
std::optional<UnreadBadge> bracketed_count(std::string_view inside) {
  bool capped = !inside.empty() && inside.back() == '+';
  if (capped) inside.remove_suffix(1);
  if (inside.empty() || inside.size() > 6) return std::nullopt;  // "99,999" at most
  std::uint64_t value = 0;
  std::size_t digits = 0;
  std::size_t since_separator = 0;
  bool grouped = false;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    char c = inside[i];
    if (c == ',') {
      // Thousands separators: a first group of 1 to 3 digits, then groups of exactly 3.
      if (since_separator == 0 || since_separator > 3 || (grouped && since_separator != 3)) return std::nullopt;
      grouped = true;
      since_separator = 0;
      continue;
    }
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    ++digits;
    ++since_separator;
  }
  if (grouped && since_separator != 3) return std::nullopt;
  if (digits > 5 || value > largest_shown_count || value == 0) return std::nullopt;
  std::string label = std::to_string(value);
  if (capped) label += '+';
  return UnreadBadge{.count = value, .label = std::move(label)};
}

// The bracketed text opening at `open` ('(' or '['), when it closes with its partner.
std::optional<UnreadBadge> count_at(std::string_view title, std::size_t open, std::size_t* end) {
  char close = title[open] == '(' ? ')' : ']';
  std::size_t closing = title.find(close, open + 1);
  if (closing == std::string_view::npos) return std::nullopt;
  if (end) *end = closing + 1;
  return bracketed_count(title.substr(open + 1, closing - open - 1));
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<UnreadBadge> title_unread_count(std::string_view title) {
  title = trim(title);
  if (title.empty()) return std::nullopt;
  if (title.front() == '(' || title.front() == '[') {
    std::size_t end = 0;
    auto count = count_at(title, 0, &end);
    // "(3) Inbox", "(3)Inbox" and a title that is only "(3)".
    if (count) return count;
    return std::nullopt;
  }
  // "Inbox (3)" or "Inbox (3) - ...": the first "(N)" that ends the title or its first part.
  std::string_view first_part = title.substr(0, std::min(title.find(" - "), title.size()));
  first_part = trim(first_part);
  if (first_part.empty() || first_part.back() != ')') return std::nullopt;
  std::size_t open = first_part.rfind('(');
  if (open == std::string_view::npos || open == 0 || first_part[open - 1] != ' ') return std::nullopt;
  std::size_t end = 0;
  auto count = count_at(first_part, open, &end);
  if (!count || end != first_part.size()) return std::nullopt;
  return count;
}

std::optional<UnreadBadge> api_unread_badge(std::string_view payload) {
  if (payload.empty()) return UnreadBadge{.count = 0, .label = "\u2022"};
  if (payload.size() > 20 || !std::all_of(payload.begin(), payload.end(), is_digit)) return std::nullopt;
  if (payload.size() > 1 && payload.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : payload) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value == 0) return UnreadBadge{};
  if (value > largest_shown_count) return UnreadBadge{.count = largest_shown_count, .label = "99999+"};
  return UnreadBadge{.count = value, .label = std::to_string(value)};
}

std::string icon_badge_label(const UnreadBadge& badge) {
  if (badge.count == 0) return badge.label;
  if (badge.count > 99) return "99+";
  return std::to_string(badge.count);
}

}  // namespace zorvane
