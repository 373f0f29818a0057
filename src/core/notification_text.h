#pragma once
// A page's notification as the desktop shows it: the id it is sent and withdrawn under, and
// its text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

// The application's id for the web view's notification number `page_id`: the same for as long
// as the notification lives, so the page closing it withdraws exactly that one.
std::string notification_id(std::uint64_t page_id);

// The web view's number back from an id made by notification_id(); nothing for any other text
// (the click action's argument comes from outside the program).
std::optional<std::uint64_t> page_notification_id(std::string_view id);

// Limits on what is sent, in characters: the desktop shows a line of title and a few lines of
// body, and a page should not hand it megabytes.
inline constexpr std::size_t notification_title_limit = 200;
inline constexpr std::size_t notification_body_limit = 1000;

struct NotificationText {
  std::string title;
  std::string body;
};

// The title on one line and the body with its line breaks, both without other control
// characters, without surrounding white space, invalid UTF-8 replaced, and cut to the limits
// with "…". An empty title becomes `site_name`, so the desktop never shows a blank heading.
NotificationText shape_notification(std::string_view title, std::string_view body, std::string_view site_name);

}  // namespace zorvane
