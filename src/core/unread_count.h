#pragma once
// The unread count a page shows: from the web's Badging API (navigator.setAppBadge) or from the
// page title's common forms. Display-free; the shell shows it on the launcher and the tray.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

// The largest count shown as a number; more is shown as "99999+".
inline constexpr std::uint64_t largest_shown_count = 99'999;

struct UnreadBadge {
  std::uint64_t count = 0;  // for a number-taking launcher; 0 shows nothing there
  std::string label;        // for text: "3", "99+", "•" for a badge without a number; empty: none
  bool operator==(const UnreadBadge&) const = default;
  bool shown() const { return !label.empty(); }
};

// The count in a page title: a leading "(N)" or "[N]" ("(3) Inbox"), or "(N)" after the first
// word(s), at the end or before a " - " ("Inbox (3)", "Inbox (3) - me@example.com"). N is a
// whole number up to 99,999, with or without thousands separators ("1,234"), or a capped form
// such as "99+", kept as written. Zero is no count; anything else (signs, fractions, more
// digits, letters) is no count either.
std::optional<UnreadBadge> title_unread_count(std::string_view title);

// A badge set through the bridge: `payload` is empty for navigator.setAppBadge() without a
// number (a flag), else the whole number in decimal digits, "0" clearing it. Nothing for any
// other payload.
std::optional<UnreadBadge> api_unread_badge(std::string_view payload);

// The label drawn on a small icon: the number up to 99, else "99+"; the flag's dot.
std::string icon_badge_label(const UnreadBadge& badge);

}  // namespace zorvane
