#include "core/params.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <sys/mman.h>

#include <span>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge_names.h"
#include "util/utf8.h"

namespace zorvane {
namespace {

// RapidJSON's in-place stream, except that from the end of the text on it reads NUL and
// stays put. The reader's UTF-8 check takes all continuation bytes a lead byte announces
// before looking at them, so with the plain stream a text ending inside a sequence is read
// past its buffer. Writes land on text already read, never on or beyond the end.
struct BoundedInsituStream {
  using Ch = char;

  BoundedInsituStream(char* text, std::size_t size) : src_(text), head_(text), end_(text + size) {}

  Ch Peek() const { return src_ < end_ ? *src_ : '\0'; }
  Ch Take() { return src_ < end_ ? *src_++ : '\0'; }
  std::size_t Tell() const { return static_cast<std::size_t>(src_ - head_); }

  Ch* PutBegin() { return dst_ = src_; }
  void Put(Ch c) {
    if (dst_ < end_) *dst_++ = c;
  }
  std::size_t PutEnd(Ch* begin) const { return static_cast<std::size_t>(dst_ - begin); }

  char* src_;
  char* dst_ = nullptr;
  char* head_;
  char* end_;
};

}  // namespace
}  // namespace zorvane

// Copied by the reader around each number, as RapidJSON's own in-place stream is: the handler
// still sees the stream at the number's start (see number_text).
template <>
struct rapidjson::StreamTraits<zorvane::BoundedInsituStream> {
  enum { copyOptimization = 1 };
};

namespace zorvane {
namespace {

using commands::Field;
using commands::field_name;

struct Shape {
  std::string_view command;
  std::span<const Field> fields;  // in the order of the array form
};

constexpr Shape download_file_shape{commands::download_file::name, commands::download_file::fields};
constexpr Shape binary_download_shape{commands::download_file_by_binary::name,
                                      commands::download_file_by_binary::fields};
// Both commands wrap their fields in the same member.
static_assert(commands::download_file::wrapper == commands::download_file_by_binary::wrapper);
constexpr std::string_view wrapper = commands::download_file::wrapper;

constexpr std::size_t nesting_limit = 128;

// Fresh memory costs a page fault per 4 KiB on first touch, a large share of the time taken
// to fill a buffer of many MiB; huge pages take one per 2 MiB. Advice only: ignored where
// unsupported.
void prefer_huge_pages(std::vector<std::uint8_t>& buffer) {
  constexpr std::uintptr_t huge = 2u << 20;
  auto begin = (reinterpret_cast<std::uintptr_t>(buffer.data()) + huge - 1) & ~(huge - 1);
  auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.capacity()) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
constexpr std::string_view byte_expectation = "a byte (an integer from 0 to 255)";

struct ReadFields {
  std::optional<std::string> url;
  std::optional<std::string> filename;
  std::optional<std::vector<std::uint8_t>> binary;
};

// Streams the argument object, keeping only the fields of `params`. Every handler returns
// false on the first problem, with `reason` saying what it was.
class ParamsReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ParamsReader> {
 public:
  ParamsReader(const Shape& shape, BoundedInsituStream& stream, const char* text, std::size_t size)
      : shape_(shape), stream_(stream), text_(text), size_(size) {}

  ReadFields fields;
  std::string reason;

  bool Null() { return scalar("null", nullptr); }
  bool Bool(bool value) { return scalar(value ? "boolean `true`" : "boolean `false`", nullptr); }
  bool Int(int value) { return integer(value); }
  bool Uint(unsigned value) { return integer(value); }
  bool Int64(std::int64_t value) { return integer(value); }
  bool Uint64(std::uint64_t value) { return integer(value > 255 ? 256 : static_cast<std::int64_t>(value)); }
  bool Double(double) { return scalar("floating point `" + number_text() + "`", nullptr); }

  bool String(const char* text, rapidjson::SizeType length, bool) {
    std::string_view value(text, length);
    // The reader checks the bytes of a string, but takes a lone \udc00-\udfff escape and
    // writes it out as bytes that are not UTF-8 (a lone \ud800-\udbff it refuses).
    if (!is_utf8(value)) return fail("invalid JSON: The surrogate pair in string is invalid.");
    return scalar(describe_string(value), &value);
  }

  bool StartObject() {
    auto role = take_role();
    if (!role) return false;
    switch (*role) {
      case Role::Root: return push(Container::Root);
      case Role::Params: return push(Container::RecordObject);
      case Role::Ignored: return push(Container::Skipped);
      default: return wrong_type("map", *role);
    }
  }

  bool StartArray() {
    auto role = take_role();
    if (!role) return false;
    if (*role == Role::Params) return push(Container::RecordArray);
    if (*role == Role::Ignored) return push(Container::Skipped);
    if (*role == Role::Field && pending_field_ == Field::Binary) {
      if (fields.binary) return duplicate(Field::Binary);
      // Each element takes at least two characters ("0,"): an upper bound that is only
      // reserved, never touched, beyond what the bytes fill.
      fields.binary.emplace().reserve((size_ - stream_.Tell()) / 2 + 1);
      prefer_huge_pages(*fields.binary);
      if (!push(Container::Binary)) return false;
      take_plain_bytes();
      return true;
    }
    return wrong_type("sequence", *role);
  }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    std::string_view key(text, length);
    next_ = Role::Ignored;
    if (stack_.back() == Container::Root && key == wrapper) {
      if (params_seen_) return fail("duplicate field `" + std::string(wrapper) + "`");
      params_seen_ = true;
      next_ = Role::Params;
    } else if (stack_.back() == Container::RecordObject) {
      for (Field field : shape_.fields) {
        if (key == field_name(field)) {
          next_ = Role::Field;
          pending_field_ = field;
        }
      }
    }
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    Container closed = pop();
    if (closed == Container::Root && !params_seen_) {
      return fail("command " + std::string(shape_.command) + " missing required key " + std::string(wrapper));
    }
    if (closed == Container::RecordObject) {
      for (Field field : shape_.fields) {
        if (!has(field)) return fail("missing field `" + std::string(field_name(field)) + "`");
      }
    }
    return true;
  }

  bool EndArray(rapidjson::SizeType count) {
    if (pop() == Container::RecordArray && count < shape_.fields.size()) return wrong_length(count);
    return true;
  }

 private:
  enum class Container { Root, RecordObject, RecordArray, Binary, Skipped };
  enum class Role { Root, Params, Field, Ignored, Byte };

  // What the value that starts now stands for.
  std::optional<Role> take_role() {
    if (stack_.empty()) return Role::Root;
    switch (stack_.back()) {
      case Container::Root:
      case Container::RecordObject: return next_;
      case Container::RecordArray:
        if (array_index_ >= shape_.fields.size()) {
          wrong_length(array_index_ + 1);
          return std::nullopt;
        }
        pending_field_ = shape_.fields[array_index_++];
        return Role::Field;
      case Container::Binary: return Role::Byte;
      case Container::Skipped: return Role::Ignored;
    }
    return Role::Ignored;
  }

  bool scalar(const std::string& found, const std::string_view* text) {
    auto role = take_role();
    if (!role) return false;
    if (*role == Role::Ignored) return true;
    if (auto* slot = text_slot(pending_field_); *role == Role::Field && text != nullptr && slot != nullptr) {
      if (*slot) return duplicate(pending_field_);
      slot->emplace(*text);
      return true;
    }
    return wrong_type(found, *role);
  }

  bool integer(std::int64_t value) {
    if (!stack_.empty() && stack_.back() == Container::Binary) {
      if (value < 0 || value > 255)
        return fail("invalid value: integer `" + number_text() + "`, expected " + std::string(byte_expectation));
      fields.binary->push_back(static_cast<std::uint8_t>(value));
      return true;
    }
    return scalar("integer `" + number_text() + "`", nullptr);
  }

  // Reads ahead of the reader the run of elements written the way pages write them
  // ("12,0,255,"): a byte without sign, fraction, exponent or leading zero, then a comma and
  // the first digit of the next element. The stream is left at the start of an element, so
  // the reader itself still parses the last one, the end of the array and anything unusual
  // (spaces, signs, fractions, numbers out of range), with all its checks. This keeps a
  // large array at a few cycles per byte instead of a full number parse and handler call.
  void take_plain_bytes() {
    char* next = stream_.src_;  // the text ends in NUL, which stops every test below
    std::vector<std::uint8_t>& bytes = *fields.binary;
    for (;;) {
      char* p = next;
      unsigned value = 0;
      if (*p == '0') {
        ++p;
      } else if (*p >= '1' && *p <= '9') {
        value = static_cast<unsigned>(*p++ - '0');
        for (int digit = 0; digit < 2 && *p >= '0' && *p <= '9'; ++digit)
          value = value * 10 + static_cast<unsigned>(*p++ - '0');
      } else {
        break;
      }
      if (value > 255 || p[0] != ',' || p[1] < '0' || p[1] > '9') break;
      bytes.push_back(static_cast<std::uint8_t>(value));
      next = p + 1;
    }
    stream_.src_ = next;
  }

  // The number just read, as written. The reader parses a number on a copy of the stream and
  // moves the stream past it only after the handler returns, so the stream stands at its
  // start; parsing in place never rewrites numbers.
  std::string number_text() const {
    std::size_t start = stream_.Tell();
    std::size_t end = start;
    while (end < size_ && std::string_view("0123456789+-.eE").find(text_[end]) != std::string_view::npos) ++end;
    return std::string(text_ + start, end - start);
  }

  static std::string describe_string(std::string_view value) {
    constexpr std::size_t shown = 60;
    if (value.size() > shown) return "string \"" + std::string(value.substr(0, shown)) + "...\"";
    return "string \"" + std::string(value) + "\"";
  }

  std::string expectation(Role role) const {
    switch (role) {
      case Role::Root: return "an object";
      case Role::Params: return "an object or an array of 2 elements";
      case Role::Field: return pending_field_ == Field::Binary ? "an array of bytes" : "a string";
      case Role::Byte: return std::string(byte_expectation);
      case Role::Ignored: break;
    }
    return {};
  }

  bool wrong_type(const std::string& found, Role role) {
    std::string where = role == Role::Field ? " for `" + std::string(field_name(pending_field_)) + "`" : "";
    return fail("invalid type" + where + ": " + found + ", expected " + expectation(role));
  }

  bool wrong_length(std::size_t count) {
    return fail("invalid length " + std::to_string(count) + ", expected an array of 2 elements");
  }

  bool duplicate(Field field) { return fail("duplicate field `" + std::string(field_name(field)) + "`"); }

  // The record's member for a text field; null for the byte array (and for a field of the
  // contract that no command read here has).
  std::optional<std::string>* text_slot(Field field) {
    switch (field) {
      case Field::Url: return &fields.url;
      case Field::Filename: return &fields.filename;
      case Field::Binary:
      case Field::Token: return nullptr;
    }
    return nullptr;
  }

  bool has(Field field) {
    if (field == Field::Binary) return fields.binary.has_value();
    auto* slot = text_slot(field);
    return slot != nullptr && slot->has_value();
  }

  bool push(Container container) {
    // The reader recurses per level: a bound keeps hostile nesting from exhausting the stack.
    if (stack_.size() >= nesting_limit) return fail("recursion limit exceeded");
    stack_.push_back(container);
    if (container == Container::RecordArray) array_index_ = 0;
    return true;
  }

  Container pop() {
    Container top = stack_.back();
    stack_.pop_back();
    return top;
  }

  bool fail(std::string text) {
    if (reason.empty()) reason = std::move(text);
    return false;
  }

  const Shape& shape_;
  BoundedInsituStream& stream_;
  const char* text_;
  std::size_t size_;
  std::vector<Container> stack_;
  Role next_ = Role::Ignored;
  Field pending_field_ = Field::Url;
  std::size_t array_index_ = 0;
  bool params_seen_ = false;
};

std::string argument_error(const Shape& shape, const std::string& reason) {
  return "invalid args `" + std::string(wrapper) + "` for command `" + std::string(shape.command) + "`: " + reason;
}

Outcome<ReadFields> read_fields(std::string& json, const Shape& shape) {
  BoundedInsituStream stream(json.data(), json.size());
  ParamsReader reader(shape, stream, json.data(), json.size());
  constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;
  rapidjson::Reader parser;
  rapidjson::ParseResult parsed = parser.Parse<flags>(stream, reader);
  if (parsed.IsError()) {
    if (!reader.reason.empty()) return Failure{argument_error(shape, reader.reason)};
    return Failure{argument_error(shape, "invalid JSON at byte " + std::to_string(parsed.Offset()) + ": " +
                                             rapidjson::GetParseError_En(parsed.Code()))};
  }
  if (stream.Tell() != json.size()) {
    return Failure{
        argument_error(shape, "invalid JSON at byte " + std::to_string(stream.Tell()) + ": a NUL character")};
  }
  return std::move(reader.fields);
}

}  // namespace

Outcome<DownloadFileParams> read_download_file_params(std::string& arguments_json) {
  auto fields = read_fields(arguments_json, download_file_shape);
  if (!fields) return Failure{fields.failure()};
  return DownloadFileParams{std::move(*fields.value().url), std::move(*fields.value().filename)};
}

Outcome<BinaryDownloadParams> read_binary_download_params(std::string& arguments_json) {
  auto fields = read_fields(arguments_json, binary_download_shape);
  if (!fields) return Failure{fields.failure()};
  return BinaryDownloadParams{std::move(*fields.value().filename), std::move(*fields.value().binary)};
}

}  // namespace zorvane
