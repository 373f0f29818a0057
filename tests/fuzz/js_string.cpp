// A JavaScript string literal made from UTF-8 text evaluates back to that text. The literal
// is read here by a small decoder of the language's string literal grammar; it must be one
// double-quoted literal on one line (no raw CR, LF, U+2028 or U+2029 inside).
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "util/js_string.h"
#include "util/utf8.h"

namespace {

std::optional<unsigned> hex(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    int digit = g_ascii_xdigit_value(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

void append_code_point(std::string& out, gunichar code_point) {
  char bytes[6];
  out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(code_point, bytes)));
}

// The value of a double-quoted literal, or nothing when `literal` is not exactly one.
// Surrogate escapes are taken as pairs only, which is all UTF-8 text can give.
std::optional<std::string> evaluate(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  std::string_view body = literal.substr(1, literal.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < body.size();) {
    char c = body[i];
    if (c == '"' || c == '\n' || c == '\r') return std::nullopt;
    if (body.substr(i, 3) == "\u2028" || body.substr(i, 3) == "\u2029") return std::nullopt;
    if (c != '\\') {
      value += c;
      ++i;
      continue;
    }
    if (i + 1 >= body.size()) return std::nullopt;  // the backslash would escape the closing quote
    char escape = body[i + 1];
    i += 2;
    switch (escape) {
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case 'b': value += '\b'; break;
      case 'f': value += '\f'; break;
      case 'v': value += '\v'; break;
      case '0':
        if (i < body.size() && g_ascii_isdigit(body[i])) return std::nullopt;  // an octal escape
        value += '\0';
        break;
      case 'x': {
        auto code = hex(body.substr(i, 2));
        if (!code || body.size() - i < 2) return std::nullopt;
        append_code_point(value, *code);
        i += 2;
        break;
      }
      case 'u': {
        auto code = hex(body.substr(i, 4));
        if (!code || body.size() - i < 4) return std::nullopt;
        i += 4;
        if (*code >= 0xd800 && *code <= 0xdbff) {
          auto low = body.substr(i, 2) == "\\u" ? hex(body.substr(i + 2, 4)) : std::nullopt;
          if (!low || *low < 0xdc00 || *low > 0xdfff || body.size() - i < 6) return std::nullopt;
          code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
          i += 6;
        } else if (*code >= 0xdc00 && *code <= 0xdfff) {
          return std::nullopt;
        }
        append_code_point(value, *code);
        break;
      }
      case '\n':
      case '\r': return std::nullopt;  // a line continuation: not made from any text
      default:
        if (escape >= '1' && escape <= '9') return std::nullopt;
        value += escape;  // a character escaping itself: \" \\ \' and the rest
        break;
    }
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string literal = zorvane::js_string_literal(text);
  if (!zorvane::is_utf8(text)) return 0;  // only UTF-8 text has a JavaScript value to compare
  auto value = evaluate(literal);
  FUZZ_CHECK(value.has_value());
  FUZZ_CHECK(*value == text);
  return 0;
}
