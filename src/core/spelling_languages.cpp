/*
 * Builds the ordered list of spell-check languages from the environment. spelling_languages passes
 * each LANGUAGE entry, then the message locale, through language_of. language_of keeps only a two-
 * or three-letter lower-case language with an optional two-letter upper-case territory. Repeats
 * are dropped.
 */
#include "core/spelling_languages.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/translations.h"

namespace zorvane {
namespace {

bool is_lower_letters(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= 'a' && c <= 'z'; });
}

bool is_upper_letters(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "en_US.UTF-8" -> "en_US"; nothing for "C", "POSIX" or anything that is not a language name.
std::optional<std::string> language_of(std::string_view locale) {
  // "sr_RS@latin" becomes "sr_RS" and "en" stays "en". "es_419", "C" and "POSIX" fail the letter
  // tests.
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string_view language = locale.substr(0, locale.find('_'));
  if (language.size() < 2 || language.size() > 3 || !is_lower_letters(language)) return std::nullopt;
  if (language.size() == locale.size()) return std::string(language);
  std::string_view territory = locale.substr(language.size() + 1);
  if (territory.size() != 2 || !is_upper_letters(territory)) return std::nullopt;
  return std::string(locale);
}

}  // namespace

std::vector<std::string> spelling_languages(const EnvLookup& env) {
  std::vector<std::string> languages;
  auto add = [&](std::string_view locale) {
    auto language = language_of(locale);
    if (language && std::ranges::find(languages, *language) == languages.end()) languages.push_back(*language);
  };
  std::optional<std::string> locale = message_locale(env);
  // "C.UTF-8" also counts as untranslated. With no message locale at all, LANGUAGE is ignored as
  // well.
  bool untranslated = !locale || *locale == "C" || locale->starts_with("C.") || *locale == "POSIX";
  if (auto list = env("LANGUAGE"); list && !untranslated) {
    // A plain loop rather than views::split, which clang cannot compile against this libstdc++.
    std::string_view rest = *list;
    // With LANGUAGE="de:en_GB" and LANG="de_DE.UTF-8", the result is de, en_GB, de_DE: "de" and
    // "de_DE" are different strings, so both stay. An empty entry, as from "::", fails language_of
    // and is skipped.
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1)) {
      add(rest.substr(0, colon));
    }
    add(rest);
  }
  if (locale) add(*locale);
  if (languages.empty()) languages.push_back("en_US");
  return languages;
}

}  // namespace zorvane
