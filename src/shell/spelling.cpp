// Spell checking of text fields in the languages of the user's locale. WebKit checks with
// Enchant, which finds the installed Hunspell dictionaries; a language without one is left
// out. The suggestions appear in the view's own context menu for editable text.

#define G_LOG_DOMAIN "zorvane-spelling"

#include "shell/core/spelling_languages.h"
#include "shell/internal.h"

namespace zorvane::shell {

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> languages = spelling_languages(process_environment());
  std::vector<const char*> names;
  for (const auto& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  g_autofree gchar* list = g_strjoinv(", ", const_cast<gchar**>(names.data()));
  g_debug("spell checking in %s", list);
}

}  // namespace zorvane::shell
