#include <gtest/gtest.h>

#include <map>

#include "core/spelling_languages.h"
#include "../support/env_of.h"

namespace zorvane {
namespace {

using testing::env_of;

TEST(Spelling, LanguagesFromTheLocale) {
  using Languages = std::vector<std::string>;
  struct Case {
    std::map<std::string, std::string> env;
    Languages expected;
  };
  const Case cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, {"en_US"}},
      {{{"LANG", "de_DE@euro"}}, {"de_DE"}},
      {{{"LANG", "pt_BR.utf8"}, {"LANGUAGE", "pt_BR:pt:en"}}, {"pt_BR", "pt", "en"}},
      {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "fr_FR:en_GB"}}, {"fr_FR", "en_GB"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "sv_FI.UTF-8"}}, {"sv_FI"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "sv_FI.UTF-8"}, {"LC_ALL", "ast_ES"}}, {"ast_ES"}},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}}, {"en_US"}},
      // LANGUAGE is ignored in the C locale, as message translations ignore it.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, {"en_US"}},
      {{{"LANG", "POSIX"}}, {"en_US"}},
      {{}, {"en_US"}},
      // Empty entries and things that are no language name are skipped.
      {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "::x:english:es_es:../../etc:es_ES"}}, {"es_ES"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spelling_languages(env_of(c.env)), c.expected) << ::testing::PrintToString(c.env);
  }
}

}  // namespace
}  // namespace zorvane
