// The command argument reader of both commands on any bytes a web process can send. The text
// sits in a buffer of its exact size, so a read past it shows; a string that is read is
// valid UTF-8, and a byte array holds no more bytes than the text has digits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/params.h"
#include "fuzz_check.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto file = zorvane::read_download_file_params(text);
  if (file) {
    FUZZ_CHECK(zorvane::is_utf8(file.value().url));
    FUZZ_CHECK(zorvane::is_utf8(file.value().filename));
  } else {
    FUZZ_CHECK(file.failure().starts_with("invalid args `params` for command `download_file`: "));
  }

  std::string again(reinterpret_cast<const char*>(data), size);
  auto binary = zorvane::read_binary_download_params(again);
  if (binary) {
    FUZZ_CHECK(zorvane::is_utf8(binary.value().filename));
    FUZZ_CHECK(binary.value().binary.size() <= size / 2);
  } else {
    FUZZ_CHECK(binary.failure().starts_with("invalid args `params` for command `download_file_by_binary`: "));
  }
  return 0;
}
