#include <gtest/gtest.h>

#include "core/unread_count.h"

namespace zorvane::shell {
namespace {

TEST(TitleUnreadCount, ReadsTheCommonFormsAndNothingElse) {
  struct Case {
    std::string_view title;
    std::optional<UnreadBadge> expected;
  };
  auto count = [](std::uint64_t n, std::string label) { return UnreadBadge{.count = n, .label = std::move(label)}; };
  const Case cases[] = {
      {"(3) Inbox", count(3, "3")},
      {"[3] Inbox", count(3, "3")},
      {"  (12)Inbox", count(12, "12")},
      {"(7)", count(7, "7")},
      {"Inbox (3)", count(3, "3")},
      {"Inbox (3) - me@example.com - Mail", count(3, "3")},
      {"Inbox (1,234) - me@example.com", count(1234, "1234")},
      {"(99+) Chat", count(99, "99+")},
      {"Chat (999+)", count(999, "999+")},
      {"(99999) Inbox", count(99999, "99999")},
      {"(99,999) Inbox", count(99999, "99999")},
      {"(007) Inbox", count(7, "7")},
      // No count: none, zero, too large, signs, fractions, odd separators, unclosed, words.
      {"", std::nullopt},
      {"Inbox", std::nullopt},
      {"(0) Inbox", std::nullopt},
      {"Inbox (0)", std::nullopt},
      {"(100000) Inbox", std::nullopt},
      {"(100,000) Inbox", std::nullopt},
      {"(123456789012345678901234567890) Inbox", std::nullopt},
      {"(-3) Inbox", std::nullopt},
      {"(+3) Inbox", std::nullopt},
      {"(3.5) Inbox", std::nullopt},
      {"(1,23) Inbox", std::nullopt},
      {"(1234,567) Inbox", std::nullopt},
      {"(,123) Inbox", std::nullopt},
      {"(3 Inbox", std::nullopt},
      {"(3] Inbox", std::nullopt},
      {"(+) Inbox", std::nullopt},
      {"(three) Inbox", std::nullopt},
      {"(３) Inbox", std::nullopt},
      {"Inbox (3) extra", std::nullopt},
      {"Inbox(3)", std::nullopt},
      {"Mail - Inbox (3)", std::nullopt},
      {"Inbox [3]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(title_unread_count(c.title), c.expected) << c.title;
}

TEST(ApiUnreadBadge, TakesWholeNumbersAndTheFlag) {
  EXPECT_EQ(api_unread_badge("3"), (UnreadBadge{.count = 3, .label = "3"}));
  EXPECT_EQ(api_unread_badge("99999"), (UnreadBadge{.count = 99999, .label = "99999"}));
  EXPECT_EQ(api_unread_badge("100000"), (UnreadBadge{.count = 99999, .label = "99999+"}));
  EXPECT_EQ(api_unread_badge("9007199254740991"), (UnreadBadge{.count = 99999, .label = "99999+"}));
  EXPECT_EQ(api_unread_badge("18446744073709551615"), (UnreadBadge{.count = 99999, .label = "99999+"}));
  EXPECT_EQ(api_unread_badge("0"), UnreadBadge{});
  EXPECT_FALSE(api_unread_badge("0")->shown());
  auto flag = api_unread_badge("");
  ASSERT_TRUE(flag);
  EXPECT_TRUE(flag->shown());
  EXPECT_EQ(flag->count, 0u);
  for (std::string_view bad :
       {"-1", "1.5", "1e3", " 3", "3 ", "03", "x", "18446744073709551616", "99999999999999999999999"}) {
    EXPECT_EQ(api_unread_badge(bad), std::nullopt) << bad;
  }
}

TEST(IconBadgeLabel, FitsASmallIcon) {
  EXPECT_EQ(icon_badge_label(UnreadBadge{.count = 7, .label = "7"}), "7");
  EXPECT_EQ(icon_badge_label(UnreadBadge{.count = 99, .label = "99+"}), "99");
  EXPECT_EQ(icon_badge_label(UnreadBadge{.count = 100, .label = "100"}), "99+");
  EXPECT_EQ(icon_badge_label(*api_unread_badge("")), "\u2022");
  EXPECT_EQ(icon_badge_label(UnreadBadge{}), "");
}

}  // namespace
}  // namespace zorvane::shell
