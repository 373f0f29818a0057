#pragma once
// The languages text fields are spell-checked in, taken from the user's locale.

#include <string>
#include <vector>

#include "core/user_dirs.h"

namespace zorvane {

// The entries of LANGUAGE (colon-separated, in order) and then the message locale
// (LC_ALL, else LC_MESSAGES, else LANG), each reduced to language and territory
// ("en_US.UTF-8" -> "en_US", "de_DE@euro" -> "de_DE"), without repeats. As with message
// translations, LANGUAGE counts only when that locale is not "C" or "POSIX". Entries that are
// no language name are skipped; with nothing left it is "en_US", the language of the
// program's own texts.
std::vector<std::string> spelling_languages(const EnvLookup& env);

}  // namespace zorvane
