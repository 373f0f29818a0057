// Spell checking of text fields in the languages of the user's locale. WebKit checks with
// Enchant, which finds the installed Hunspell dictionaries; a language without one is left
// out. The suggestions appear in the view's own context menu for editable text.

#define G_LOG_DOMAIN "zorvane-spelling"

#include "core/spelling_languages.h"
#include "shell/spelling.h"
#include "util/callback_guard.h"

namespace zorvane::shell {

namespace {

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

gboolean on_first_input(GtkWidget* widget, GdkEvent*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(guarded<on_first_input>), nullptr);
  WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(widget));
  if (!webkit_web_context_get_spell_checking_enabled(context)) enable_spell_checking(context);
  return FALSE;  // the press goes on to the page
}

}  // namespace

void enable_spell_checking_on_first_input(WebKitWebView* view) {
  g_signal_connect(view, "key-press-event", G_CALLBACK(guarded<on_first_input>), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(guarded<on_first_input>), nullptr);
}

}  // namespace zorvane::shell
