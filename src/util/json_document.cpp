/*
 * Parses JSON text with nlohmann::json while refusing a key given twice in one object, and reads
 * typed members out of a parsed document. parse reports problems as a failed Outcome; the expect
 * and read helpers instead throw ReadError naming a dotted path, such as window.width, and the
 * type found, so a caller can read many nested members and catch once.
 */
#include "util/json_document.h"

#include <set>

namespace zorvane::json_document {
namespace {

using nlohmann::json;

std::string path_of(std::string_view where, const char* key) {
  // An empty `where` is the document root: key size at the root gives size, under window it gives
  // window.size.
  return where.empty() ? std::string(key) : std::string(where) + "." + key;
}

const char* type_name(const json& value) {
  return value.type_name();
}

[[noreturn]] void wrong_type(const json& value, std::string_view where, const char* key, const char* wanted) {
  throw ReadError{"invalid type for `" + path_of(where, key) + "`: expected " + wanted + ", found " + type_name(value)};
}

// Strips the library's "[json.exception.parse_error.101] " prefix; the rest says what was
// wrong and where ("parse error at line 3, column 7: ...").
std::string reader_message(const json::exception& error) {
  std::string text = error.what();
  // Only a message that starts with the library's prefix is trimmed; any other text is kept whole.
  if (auto close = text.find("] "); text.rfind("[json.exception.", 0) == 0 && close != std::string::npos) {
    text.erase(0, close + 2);
  }
  return text;
}

}  // namespace

Outcome<json> parse(std::string_view text) {
  // One set of seen keys per open object, to refuse a key given twice.
  std::vector<std::set<std::string>> open_objects;
  std::string duplicate;
  // Each key arrives as an event before its value, so the first duplicate is remembered while
  // parsing goes on; returning true keeps every parsed value.
  auto on_event = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end: open_objects.pop_back(); break;
      case json::parse_event_t::key:
        // Only the first duplicate's name is kept: {"a":1,"a":2} records a.
        if (!open_objects.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
          duplicate = parsed.get<std::string>();
        }
        break;
      default: break;
    }
    return true;
  };
  try {
    json document = json::parse(text.begin(), text.end(), on_event);
    // Checked only after a successful parse, so a syntax error is reported instead of a duplicate
    // found before it.
    if (!duplicate.empty()) return Failure{"duplicate key `" + duplicate + "`"};
    return document;
  } catch (const json::exception& error) {
    // Parse errors and any other library exception become the failure text, without the library's
    // prefix.
    return Failure{reader_message(error)};
  }
}

void expect_object(const json& value, std::string_view where) {
  if (!value.is_object()) {
    // An empty `where` names the root as document, which expect_array does not do.
    throw ReadError{"invalid type for `" + std::string(where.empty() ? "document" : where) +
                    "`: expected an object, found " + type_name(value)};
  }
}

void expect_array(const json& value, std::string_view where) {
  if (!value.is_array()) {
    throw ReadError{"invalid type for `" + std::string(where) + "`: expected an array, found " + type_name(value)};
  }
}

const json& member(const json& object, std::string_view where, const char* key) {
  expect_object(object, where);
  auto found = object.find(key);
  // member checks that the parent is an object first, so reading from an array or a number throws
  // the object error rather than a missing key.
  if (found == object.end()) throw ReadError{"missing key `" + path_of(where, key) + "`"};
  return *found;
}

std::string read_string(const json& object, std::string_view where, const char* key) {
  const json& value = member(object, where, key);
  if (!value.is_string()) wrong_type(value, where, key, "a string");
  return value.get<std::string>();
}

bool read_bool(const json& object, std::string_view where, const char* key) {
  const json& value = member(object, where, key);
  if (!value.is_boolean()) wrong_type(value, where, key, "a boolean");
  return value.get<bool>();
}

double read_number(const json& object, std::string_view where, const char* key) {
  const json& value = member(object, where, key);
  if (!value.is_number()) wrong_type(value, where, key, "a number");
  // Any JSON number, integer or floating point, is read as a double.
  return value.get<double>();
}

}  // namespace zorvane::json_document
