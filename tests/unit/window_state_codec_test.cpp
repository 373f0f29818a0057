/*
 * Checks the binary window-state format against bytes built by hand. The layout is a 64-bit entry
 * count, then for each entry a 64-bit label length, the label bytes, width and height as doubles,
 * x and y as 32-bit integers and four one-byte flags. The tests cover exact bytes, round trips,
 * and the decoder's refusal of cut, overlong or malformed input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/window_state_codec.h"

namespace zorvane {
namespace {

template <class T>
std::string raw(T value) {
  std::string out(sizeof(T), '\0');
  std::memcpy(out.data(), &value, sizeof(T));  // little-endian host
  return out;
}

std::string entry(const std::string& label, double width, double height, std::int32_t x, std::int32_t y,
                  std::string flags = std::string("\x00\x01\x01\x00", 4)) {
  // Each entry takes 36 bytes plus the length of its label.
  return raw<std::uint64_t>(label.size()) + label + raw(width) + raw(height) + raw(x) + raw(y) + flags;
}

std::string file(std::uint64_t count, const std::string& entries) {
  return raw(count) + entries;
}

TEST(WindowStateCodec, MainWindowAloneIsTheDocumented48Bytes) {
  WindowStateCache cache{{"kova", WindowStateRecord{1200, 780.5, -5, 40, true, false, true, false}}};
  std::string bytes = encode_window_state(cache);
  // The 8-byte count plus an entry of 8 + 4 + 8 + 8 + 4 + 4 + 4 bytes for the label kova gives 48.
  ASSERT_EQ(bytes.size(), 48u);
  EXPECT_EQ(bytes, file(1, entry("kova", 1200, 780.5, -5, 40, std::string("\x01\x00\x01\x00", 4))));
}

TEST(WindowStateCodec, RoundTripKeepsEveryLabelAndField) {
  WindowStateCache cache{
      {"kova", WindowStateRecord{1024.25, 700, 100, 200, false, true, true, true}},
      {"ünïcode-窗口", WindowStateRecord{1, 2, -2147483647 - 1, 2147483647, true, false, false, false}},
      {std::string("nul\0inside", 10), WindowStateRecord{}},
      {"", WindowStateRecord{3, 4, 5, 6, false, false, false, true}},
  };
  auto decoded = decode_window_state(encode_window_state(cache));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, cache);
  EXPECT_EQ(decode_window_state(encode_window_state({})), WindowStateCache{});
}

TEST(WindowStateCodec, ABooleanByteOtherThanZeroOrOneRejectsTheFile) {
  for (int flag = 0; flag < 4; ++flag) {
    std::string flags("\x00\x01\x01\x00", 4);
    flags[flag] = '\x02';
    EXPECT_FALSE(decode_window_state(file(1, entry("kova", 800, 600, 10, 10, flags)))) << "flag " << flag;
  }
}

TEST(WindowStateCodec, AFileCutShortAnywhereIsRejected) {
  std::string whole = file(2, entry("kova", 800, 600, 10, 10) + entry("other", 1, 2, 3, 4));
  ASSERT_TRUE(decode_window_state(whole));
  // Every shorter prefix must fail, down to the empty string that lacks even the count.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    EXPECT_FALSE(decode_window_state(whole.substr(0, length))) << "cut at " << length;
  }
}

TEST(WindowStateCodec, LengthsRunningPastTheEndAreRejected) {
  // An entry count no file of this size can hold, and a label longer than the file.
  EXPECT_FALSE(decode_window_state(file(~std::uint64_t{0}, entry("kova", 800, 600, 10, 10))));
  std::string long_label = entry("kova", 800, 600, 10, 10);
  // The label length sits right after the 8-byte count. With the label at offset 16, a length of
  // 2^64 - 4 wraps an offset-plus-length sum to 12, so the decoder has to refuse it without
  // trusting such a sum.
  long_label.replace(0, 8, raw<std::uint64_t>(~std::uint64_t{0} - 3));
  EXPECT_FALSE(decode_window_state(file(1, long_label)));
}

TEST(WindowStateCodec, ALabelThatIsNotUtf8RejectsTheFile) {
  // The literal is split so the hex escape ends at \xff instead of taking in the following a.
  EXPECT_FALSE(decode_window_state(file(1, entry("ko\xff"
                                                 "a",
                                                 800, 600, 10, 10))));
  EXPECT_FALSE(decode_window_state(file(1, entry("\xc3", 800, 600, 10, 10))));  // cut sequence
}

TEST(WindowStateCodec, OfARepeatedLabelTheLaterEntryWins) {
  // Both entries decode, and the second overwrites the first under the same key.
  auto decoded = decode_window_state(file(2, entry("kova", 800, 600, 10, 10) + entry("kova", 1000, 700, 30, 40)));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ(decoded->at("kova"), (WindowStateRecord{1000, 700, 30, 40, false, true, true, false}));
}

}  // namespace
}  // namespace zorvane
