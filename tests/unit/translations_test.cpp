#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/find_matches.h"
#include "core/translations.h"
#include "../support/env_of.h"
#include "../support/text_language.h"

namespace zorvane {
namespace {

using testing::env_of;

TEST(Translations, FallbackLanguageFollowsTheLocaleVariablesInGettextsOrder) {
  EXPECT_EQ(fallback_language(env_of({{"LANG", "zh_CN.UTF-8"}})), "zh_CN.UTF-8");
  EXPECT_EQ(fallback_language(env_of({{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}})), "de_DE.UTF-8");
  EXPECT_EQ(fallback_language(env_of({{"LC_ALL", "fr_FR"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "zh_CN"}})), "fr_FR");
  EXPECT_EQ(fallback_language(env_of({{"LC_ALL", ""}, {"LANG", "zh_CN"}})), "zh_CN");
  // gettext reads LANGUAGE by itself.
  EXPECT_EQ(fallback_language(env_of({{"LANGUAGE", "zh_CN"}, {"LANG", "en_US"}})), std::nullopt);
  EXPECT_EQ(fallback_language(env_of({})), std::nullopt);
}

TEST(Translations, TextsComeFromTheBuildsCatalogues) {
  {
    testing::TextLanguage in_chinese("zh_CN.UTF-8");
    EXPECT_EQ(match_count_text(false, MatchCount{0, false}, std::nullopt), "无匹配项");
  }
  EXPECT_EQ(match_count_text(false, MatchCount{0, false}, std::nullopt), "No matches");
}

}  // namespace
}  // namespace zorvane
