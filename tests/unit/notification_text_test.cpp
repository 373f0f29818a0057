#include <glib.h>
#include <gtest/gtest.h>

#include "core/notification_text.h"

namespace zorvane {
namespace {

TEST(NotificationId, RoundTripsAndRefusesAnythingElse) {
  for (std::uint64_t page_id : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{42}, UINT64_MAX}) {
    EXPECT_EQ(page_notification_id(notification_id(page_id)), page_id);
  }
  EXPECT_EQ(notification_id(7), "web-notification-7");
  for (std::string_view other : {"", "7", "web-notification-", "web-notification-x", "web-notification--1",
                                 "web-notification-+1", "web-notification-07", "web-notification-7 ",
                                 "web-notification-18446744073709551616", "other-notification-7"}) {
    EXPECT_EQ(page_notification_id(other), std::nullopt) << other;
  }
}

TEST(NotificationText, ShapesTitleAndBody) {
  struct Case {
    std::string_view title, body;
    std::string_view expected_title, expected_body;
  };
  const Case cases[] = {
      {"New mail", "From Ann", "New mail", "From Ann"},
      // No title: the site's name stands in; a body may be empty.
      {"", "", "Example Mail", ""},
      {" \t\n ", "b", "Example Mail", "b"},
      // The title is one line; the body keeps its line breaks but no other control characters.
      {"two\nlines\r\n", "line 1\r\nline 2\n\tend\x01\x7f", "two lines", "line 1\nline 2\n end"},
      {"  padded  ", "\n\nbody\n\n", "padded", "body"},
      // Text, not markup: passed on as written.
      {"<b>x</b> & y", "<a href='http://a'>", "<b>x</b> & y", "<a href='http://a'>"},
      // Invalid UTF-8 is replaced, valid text of any script kept.
      {"caf\xc3", "\xff ok", "caf\xef\xbf\xbd", "\xef\xbf\xbd ok"},
      {"Grüße 你好 👋", "", "Grüße 你好 👋", ""},
  };
  // Empty views without any data behind them.
  EXPECT_EQ(shape_notification({}, {}, "Example Mail").title, "Example Mail");
  for (const Case& c : cases) {
    NotificationText text = shape_notification(c.title, c.body, "Example Mail");
    EXPECT_EQ(text.title, c.expected_title) << c.title;
    EXPECT_EQ(text.body, c.expected_body) << c.body;
  }
}

TEST(NotificationText, LongTextIsCutOnACharacterWithAnEllipsis) {
  std::string title;
  for (int i = 0; i < 300; ++i) title += "é";
  std::string body(5000, 'b');
  NotificationText text = shape_notification(title, body, "Site");
  EXPECT_EQ(g_utf8_strlen(text.title.c_str(), -1), static_cast<long>(notification_title_limit));
  EXPECT_TRUE(text.title.ends_with("é…"));
  EXPECT_EQ(g_utf8_strlen(text.body.c_str(), -1), static_cast<long>(notification_body_limit));
  EXPECT_TRUE(text.body.ends_with("b…"));
  // Exactly at the limit nothing is cut; white space before the cut is not kept.
  EXPECT_EQ(shape_notification(std::string(notification_title_limit, 't'), "", "Site").title,
            std::string(notification_title_limit, 't'));
  std::string spaced = std::string(notification_title_limit - 3, 't') + "     tail";
  EXPECT_EQ(shape_notification(spaced, "", "Site").title, std::string(notification_title_limit - 3, 't') + "…");
}

}  // namespace
}  // namespace zorvane
