/*
 * Validates the text piece by piece between NUL bytes, so a NUL counts as valid; "\0\xff" fails on
 * its second piece.
 */
#include "util/utf8.h"

#include <glib.h>

namespace zorvane {

bool is_utf8(std::string_view text) {
  for (;;) {
    auto nul = text.find('\0');
    auto piece = text.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    text.remove_prefix(nul + 1);
  }
}

}  // namespace zorvane
