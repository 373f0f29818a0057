/*
 * Checks parse_version. It accepts only strict MAJOR.MINOR.PATCH text, with an optional
 * pre-release after a hyphen and build metadata after a plus sign. On refusal it gives a message
 * that quotes the input.
 */
#include "core/version.h"

#include <gtest/gtest.h>

namespace zorvane {
namespace {

TEST(Version, ReadsMajorMinorPatchWithOptionalParts) {
  auto plain = parse_version("1.0.0");
  ASSERT_TRUE(plain) << plain.failure();
  EXPECT_EQ(plain.value().major, 1u);
  EXPECT_EQ(plain.value().minor, 0u);
  EXPECT_EQ(plain.value().patch, 0u);

  // Pre-release identifiers may themselves contain hyphens, as in x-y.
  auto full = parse_version("12.34.5678-beta.2.x-y+build.007");
  ASSERT_TRUE(full) << full.failure();
  EXPECT_EQ(full.value().patch, 5678u);
  EXPECT_EQ(full.value().pre_release, "beta.2.x-y");
  EXPECT_EQ(full.value().build, "build.007");  // leading zeros are fine in build metadata

  // The largest 64-bit value is accepted as a core number. One more than it, in the refusal list,
  // is refused.
  EXPECT_TRUE(parse_version("18446744073709551615.0.0"));
  // A lone 0 is a valid numeric pre-release identifier, while 01 is refused.
  EXPECT_TRUE(parse_version("1.0.0-0"));
  EXPECT_TRUE(parse_version("1.0.0+x-y"));
}

TEST(Version, RefusesAnythingElseWithTheVersionInTheText) {
  for (const char* text : {"",
                           "1",
                           "1.0",
                           "1.0.0.0",
                           "v1.0.0",
                           " 1.0.0",
                           "1.0.0 ",
                           "01.0.0",
                           "1.00.0",
                           "1.0.-1",
                           "1..0",
                           "1.0.0-",
                           "1.0.0+",
                           "1.0.0-beta..1",
                           "1.0.0-01",
                           "1.0.0-beta_1",
                           "1.0.0+bu ild",
                           "18446744073709551616.0.0",
                           "1.x.0",
                           "1.0.0-+b"}) {
    auto version = parse_version(text);
    EXPECT_FALSE(version) << text;
    // The message is checked only for a refused text, so a text that is accepted by mistake is
    // reported once and failure() is never called on a success.
    if (!version) {
      EXPECT_TRUE(version.failure().starts_with("Invalid version \"" + std::string(text) + "\": "));
    }
  }
}

}  // namespace
}  // namespace zorvane
