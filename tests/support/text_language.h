#pragma once
// The program's texts in one language for the life of the object, from the build's own
// catalogues (<build>/locale, beside the unit tests' folder), as a program run from the
// build folder finds them.

#include <libintl.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>

namespace zorvane::testing {

class TextLanguage {
 public:
  explicit TextLanguage(const char* language) {
    auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "locale";
    bindtextdomain(GETTEXT_PACKAGE, folder.c_str());
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    setenv("LANGUAGE", language, 1);
    // gettext ignores LANGUAGE in the "C" locale, not in C.UTF-8; setlocale also makes it
    // forget the texts it looked up before.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  ~TextLanguage() {
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C");
  }
  TextLanguage(const TextLanguage&) = delete;
  TextLanguage& operator=(const TextLanguage&) = delete;
};

}  // namespace zorvane::testing
