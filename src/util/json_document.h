#pragma once
// Reading small JSON documents into records by key, with strict rules: exact keys, unknown
// keys skipped, missing and repeated keys named, strict types, nothing but white space after
// the value.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "util/outcome.h"

namespace zorvane::json_document {

// Parses one JSON value. A syntax error is described with its line and column; a key given
// twice in one object is an error that names the key.
Outcome<nlohmann::json> parse(std::string_view text);

// Thrown by the field readers below and caught by `read_record`; it never leaves this module's
// callers' `read_record` call.
struct ReadError {
  std::string text;
};

// The member `key` of `object`, which must be a JSON object; `where` names the object in
// messages ("windows[0]"). Throws ReadError naming the key when it is missing.
const nlohmann::json& member(const nlohmann::json& object, std::string_view where, const char* key);

std::string read_string(const nlohmann::json& object, std::string_view where, const char* key);
bool read_bool(const nlohmann::json& object, std::string_view where, const char* key);
double read_number(const nlohmann::json& object, std::string_view where, const char* key);
void expect_object(const nlohmann::json& value, std::string_view where);
void expect_array(const nlohmann::json& value, std::string_view where);

// Parses `text` and maps it with `read` (which may throw ReadError) into a record.
template <class Record, class Read>
Outcome<Record> read_record(std::string_view text, Read read) {
  auto document = parse(text);
  if (!document) return Failure{document.failure()};
  try {
    return read(document.value());
  } catch (const ReadError& error) {
    return Failure{error.text};
  }
}

}  // namespace zorvane::json_document
