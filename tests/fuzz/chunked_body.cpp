// A chunked body from a server, any bytes: read whole or in two parts (the first byte says
// where to split the rest), the same data, ending and failure come out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/chunked_body.h"
#include "fuzz_check.h"

namespace {

struct Read {
  bool ok = true;
  std::string failure;
  bool complete = false;
  std::string data;
};

Read read(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second) {
  zorvane::ChunkedBody body;
  Read result;
  zorvane::BodySink sink = [&](std::span<const std::uint8_t> piece) {
    result.data.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return zorvane::Outcome<>{};
  };
  for (auto part : {first, second}) {
    auto outcome = zorvane::read_chunked(body, part, sink);
    if (!outcome) {
      result.ok = false;
      result.failure = outcome.failure();
      break;
    }
  }
  result.complete = zorvane::chunked_complete(body);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::span<const std::uint8_t> wire(data + 1, size - 1);
  std::size_t split = wire.empty() ? 0 : data[0] % (wire.size() + 1);
  auto whole = read(wire, {});
  auto parts = read(wire.first(split), wire.subspan(split));
  FUZZ_CHECK(whole.ok == parts.ok);
  FUZZ_CHECK(whole.failure == parts.failure);
  FUZZ_CHECK(whole.data == parts.data);
  FUZZ_CHECK(whole.complete == parts.complete);
  FUZZ_CHECK(whole.data.size() <= wire.size());
  FUZZ_CHECK(!(whole.complete && !whole.ok));
  return 0;
}
