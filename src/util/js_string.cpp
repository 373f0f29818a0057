/*
 * Turns UTF-8 text into a double-quoted JavaScript literal by walking it byte by byte, so text can
 * be placed in page scripts.
 */
#include "util/js_string.h"

#include <cstdio>

namespace zorvane {

std::string js_string_literal(std::string_view text) {
  std::string literal;
  // Two extra bytes for the quotes; each escape grows the string beyond this.
  literal.reserve(text.size() + 2);
  literal += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': literal += "\\\""; continue;
      case '\\': literal += "\\\\"; continue;
      case '\n': literal += "\\n"; continue;
      case '\r': literal += "\\r"; continue;
      case '\t': literal += "\\t"; continue;
      default: break;
    }
    // The remaining control bytes and DEL become two-digit hex escapes, for example a 0x01 byte
    // becomes \x01.
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      literal += escaped;
    } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xa8 || static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
      // U+2028 and U+2029 end a line inside older JavaScript string literals.
      literal += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
      // Skips the two continuation bytes already written as the escape.
      i += 2;
    } else {
      literal += static_cast<char>(c);
    }
  }
  literal += '"';
  return literal;
}

}  // namespace zorvane
