/*
 * Decides whether the program's own texts are Chinese from LANG, read at every call.
 */
#include "util/ui_language.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace zorvane {

bool chinese_ui() {
  const char* lang = std::getenv("LANG");
  return lang != nullptr && std::strncmp(lang, "zh", 2) == 0 && g_utf8_validate(lang, -1, nullptr);
}

}  // namespace zorvane
