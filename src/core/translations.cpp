// Chooses the process locale and binds gettext's catalogues. message_locale and fallback_language
// read the environment through an EnvLookup, and use_translations applies them to the real process
// environment before binding the text domain.
#define G_LOG_DOMAIN "zorvane-app"

#include "core/translations.h"

#include <glib.h>
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

#include "core/install_layout.h"

namespace zorvane {

std::optional<std::string> message_locale(const EnvLookup& env) {
  // An empty value counts as unset, so LC_ALL="" with LANG="de_DE.UTF-8" gives "de_DE.UTF-8".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = env(name); value && !value->empty()) return value;
  }
  return std::nullopt;
}

std::optional<std::string> fallback_language(const EnvLookup& env) {
  if (auto language = env("LANGUAGE"); language && !language->empty()) return std::nullopt;
  return message_locale(env);
}

void use_translations(std::string_view application_id) {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    // C.UTF-8 is always there and, unlike "C", lets gettext follow LANGUAGE.
    std::setlocale(LC_ALL, "C.UTF-8");
    // When LANG="de_DE.UTF-8" is not installed, LANGUAGE becomes "de_DE.UTF-8". TRUE allows
    // overwriting, but fallback_language gives nothing when LANGUAGE is already set.
    if (auto language = fallback_language(process_environment())) g_setenv("LANGUAGE", language->c_str(), TRUE);
  }
  g_autofree gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (executable == nullptr) {
    g_warning("the program's own location is unknown: its texts stay untranslated");
    return;
  }
  for (const auto& folder : locale_folders(executable, application_id)) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
      bindtextdomain(GETTEXT_PACKAGE, folder.c_str());
      bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
      return;
    }
  }
  g_warning("no translations beside %s: its texts stay untranslated", executable);
}

}  // namespace zorvane
