#pragma once
// Sets up gettext for the program's own texts (util/i18n.h) before the first one is shown.

#include <optional>
#include <string>
#include <string_view>

#include "core/user_dirs.h"

namespace zorvane {

// The locale of the program's messages, as setlocale reads it: the first set one of LC_ALL,
// LC_MESSAGES and LANG; nothing when none is set.
std::optional<std::string> message_locale(const EnvLookup& env);

// The language to ask the catalogues for when the user's locale is not installed on this
// system (setlocale fails, so gettext would see the "C" locale and ignore every language):
// the message locale. Nothing when LANGUAGE is set, which gettext reads by itself.
std::optional<std::string> fallback_language(const EnvLookup& env);

// Takes the user's locale from the environment (C.UTF-8 with the language above when it is
// not installed) and binds the text domain to the first of locale_folders() beside the
// program (/proc/self/exe) that exists. Call it once, early, before any thread starts: it may
// set LANGUAGE.
void use_translations(std::string_view application_id);

}  // namespace zorvane
