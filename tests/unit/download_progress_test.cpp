// The progress line's text and pace.
#include <gtest/gtest.h>

#include "core/download_progress.h"

namespace zorvane {
namespace {

// With a known total, the percentage is rounded down and capped at 100, so 1999999 of 4000000
// gives 49%. A total of 0 gives the byte count. Without a total, sizes use decimal units: 850000
// gives "850 KB" and 12500000000 gives "12.50 GB".
TEST(DownloadProgress, TextIsAPercentageOrTheSizeSoFar) {
  struct Case {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    std::string text;
  };
  for (const auto& c :
       {Case{0, 4000000, "0%"}, Case{1999999, 4000000, "49%"}, Case{4000000, 4000000, "100%"},
        Case{5000000, 4000000, "100%"},  // more than announced: never above 100
        Case{0, 0, "0 bytes"}, Case{999, std::nullopt, "999 bytes"}, Case{850000, std::nullopt, "850 KB"},
        Case{3400000, std::nullopt, "3.4 MB"}, Case{12500000000ull, std::nullopt, "12.50 GB"}}) {
    EXPECT_EQ(download_progress_text(c.received, c.total), c.text) << c.received;
  }
}

// The arguments are the start time, the time of the last line shown (nullopt if none) and now. The
// first line is due 1000 ms after the start, and each later one 250 ms after the previous.
TEST(DownloadProgress, ShownAfterASecondThenAFewTimesASecond) {
  using namespace std::chrono_literals;
  auto start = std::chrono::steady_clock::time_point{};
  EXPECT_FALSE(progress_due(start, std::nullopt, start + 999ms));
  EXPECT_TRUE(progress_due(start, std::nullopt, start + 1000ms));
  EXPECT_FALSE(progress_due(start, start + 1000ms, start + 1249ms));
  EXPECT_TRUE(progress_due(start, start + 1000ms, start + 1250ms));
}

}  // namespace
}  // namespace zorvane
