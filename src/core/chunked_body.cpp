#include "core/chunked_body.h"

#include <algorithm>
#include <cstring>

namespace zorvane {
namespace {

constexpr std::size_t max_line = 8 * 1024;

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "1a2b", optionally followed by white space and ";extension".
Outcome<std::uint64_t> chunk_size(const std::string& line) {
  std::size_t digits = 0;
  std::uint64_t size = 0;
  for (; digits < line.size() && is_hex(line[digits]); ++digits) {
    if (size >> 60 != 0) return Failure{"bad chunked body: chunk size too large"};
    size = size * 16 + static_cast<std::uint64_t>(g_ascii_xdigit_value(line[digits]));
  }
  std::size_t rest = digits;
  while (rest < line.size() && (line[rest] == ' ' || line[rest] == '\t')) ++rest;
  if (digits == 0 || (rest < line.size() && line[rest] != ';')) return Failure{"bad chunked body: bad chunk size"};
  return size;
}

// Adds bytes to `line` up to its line feed; true once it is whole, without its CR LF.
Outcome<bool> take_line(std::string& line, std::span<const std::uint8_t>& bytes) {
  auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
  std::size_t taken = static_cast<std::size_t>(end - bytes.begin());
  if (line.size() + taken > max_line) return Failure{"bad chunked body: line too long"};
  line.append(reinterpret_cast<const char*>(bytes.data()), taken);
  if (end == bytes.end()) {
    bytes = {};
    return false;
  }
  bytes = bytes.subspan(taken + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

Outcome<> read_chunked(ChunkedBody& body, std::span<const std::uint8_t> bytes, const BodySink& data) {
  using Stage = ChunkedBody::Stage;
  while (!bytes.empty() && body.stage != Stage::done) {
    if (body.stage == Stage::data) {
      auto piece = bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(body.left, bytes.size())));
      if (auto taken = data(piece); !taken) return taken;
      body.left -= piece.size();
      bytes = bytes.subspan(piece.size());
      if (body.left == 0) body.stage = Stage::data_end;
      continue;
    }
    auto whole = take_line(body.line, bytes);
    if (!whole) return Failure{whole.failure()};
    if (!whole.value()) break;
    std::string line = std::move(body.line);
    body.line.clear();
    if (body.stage == Stage::size) {
      auto size = chunk_size(line);
      if (!size) return Failure{size.failure()};
      body.left = size.value();
      body.stage = body.left == 0 ? Stage::trailer : Stage::data;
    } else if (body.stage == Stage::data_end) {
      if (!line.empty()) return Failure{"bad chunked body: a chunk is longer than its size"};
      body.stage = Stage::size;
    } else if (line.empty()) {  // the blank line that ends the trailer section
      body.stage = Stage::done;
    }
  }
  return {};
}

GInputStream* stream_beneath_chunk_decoder(GInputStream* body) {
  // The body stream is a chain of filter streams; the decoder's base is the connection's
  // buffered stream, which also holds what was read past the headers.
  for (GInputStream* stream = body; G_IS_FILTER_INPUT_STREAM(stream);
       stream = g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream))) {
    if (std::strcmp(G_OBJECT_TYPE_NAME(stream), "SoupBodyInputStream") == 0) {
      return g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(stream));
    }
  }
  return nullptr;
}

}  // namespace zorvane
