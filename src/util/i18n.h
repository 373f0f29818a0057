#pragma once
// The program's own texts go through gettext: _("...") marks and translates one, N_("...")
// only marks one that is translated later, C_("context", "...") gives a short text its
// context. The text domain (GETTEXT_PACKAGE) is set by the build; the catalogues are po/*.po,
// compiled at build time, and core/translations.h binds the domain to them.

#include <glib/gi18n-lib.h>

#include <cstdarg>
#include <string>

namespace zorvane {

// A translated text with its values filled in: printf_text(_("Removed the profile \"%s\"."), name).
// Translations may move a value within the sentence, which joining pieces cannot.
G_GNUC_PRINTF(1, 2) inline std::string printf_text(const char* format, ...) {
  va_list values;
  va_start(values, format);
  g_autofree gchar* text = g_strdup_vprintf(format, values);
  va_end(values);
  return text;
}

}  // namespace zorvane
