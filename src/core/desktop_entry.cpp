#include "core/desktop_entry.h"

namespace zorvane {
namespace {

// A desktop entry's string value: the escapes of the format itself.
std::string escaped_value(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

bool plain_exec_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
         c == '-' || c == '_' || c == '+' || c == ',' || c == ':' || c == '@' || c == '=';
}

}  // namespace

std::string desktop_entry_value(std::string_view text) {
  return escaped_value(text);
}

std::string desktop_exec_argument(std::string_view argument) {
  std::string quoted;
  bool plain = !argument.empty();
  for (char c : argument) {
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    if (!plain_exec_character(c)) plain = false;
    // Inside double quotes, these four take a backslash.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  if (!plain) quoted = "\"" + quoted + "\"";
  // The Exec value is itself a string value, whose backslashes are escaped once more.
  return escaped_value(quoted);
}

}  // namespace zorvane
