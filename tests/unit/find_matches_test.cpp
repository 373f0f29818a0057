/*
 * Tests the find bar's pure helpers. step_match moves a one-based match index forward or back
 * through a match count and wraps at both ends. match_count_text turns a flag, an optional count
 * and an optional index into the bar's label.
 */
#include <gtest/gtest.h>

#include "core/find_matches.h"

namespace zorvane {
namespace {

// Next from the last match goes to 1, and Previous from 1 goes to the total. With no current
// match, Next lands on 1 and Previous on the last. An index above the total restarts at 1 on Next.
// A total of zero gives nullopt whatever the index.
TEST(FindBar, StepsWrapAtBothEnds) {
  struct Case {
    std::optional<unsigned> current;
    unsigned total;
    FindDirection direction;
    std::optional<unsigned> expected;
  };
  const Case cases[] = {
      {1, 3, FindDirection::Next, 2},
      {3, 3, FindDirection::Next, 1},
      {1, 3, FindDirection::Previous, 3},
      {2, 3, FindDirection::Previous, 1},
      {1, 1, FindDirection::Next, 1},
      {1, 1, FindDirection::Previous, 1},
      {std::nullopt, 4, FindDirection::Next, 1},
      {std::nullopt, 4, FindDirection::Previous, 4},
      // The page changed under the bar and has fewer matches now than the index.
      {9, 4, FindDirection::Next, 1},
      {std::nullopt, 0, FindDirection::Next, std::nullopt},
      {2, 0, FindDirection::Previous, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(step_match(c.current, c.total, c.direction), c.expected)
        << "current " << c.current.value_or(0) << " of " << c.total;
  }
}

// A count marked as capped gets "+". With no current index, the text is "N matches", or "1 match"
// for one. No count at all gives empty text, and so does a true first argument, even with a zero
// count.
TEST(FindBar, CountText) {
  EXPECT_EQ(match_count_text(false, MatchCount{12, false}, 3), "3 of 12");
  EXPECT_EQ(match_count_text(false, MatchCount{1, false}, 1), "1 of 1");
  EXPECT_EQ(match_count_text(false, MatchCount{1000, true}, 1), "1 of 1000+");
  EXPECT_EQ(match_count_text(false, MatchCount{0, false}, std::nullopt), "No matches");
  // Counted, but the search has not landed on one yet.
  EXPECT_EQ(match_count_text(false, MatchCount{5, false}, std::nullopt), "5 matches");
  EXPECT_EQ(match_count_text(false, MatchCount{1, false}, std::nullopt), "1 match");
  EXPECT_EQ(match_count_text(false, std::nullopt, std::nullopt), "");
  EXPECT_EQ(match_count_text(true, MatchCount{0, false}, std::nullopt), "");
}

}  // namespace
}  // namespace zorvane
