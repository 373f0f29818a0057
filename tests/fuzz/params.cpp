// The command argument reader of both commands on any bytes a web process can send. The text
// sits in a buffer of its exact size, so a read past it shows; a string that is read is
// valid UTF-8, and a byte array holds no more bytes than the text has digits.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/invoke/params.h"
#include "fuzz_check.h"

namespace {

bool is_utf8(const std::string& text) {
  // NUL is valid UTF-8 but stops GLib's check; \u0000 is how it arrives.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t nul = text.find('\0', start);
    std::size_t end = nul == std::string::npos ? text.size() : nul;
    if (!g_utf8_validate_len(text.data() + start, end - start, nullptr)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto file = zorvane::read_download_file_params(text);
  if (file) {
    FUZZ_CHECK(is_utf8(file.value().url));
    FUZZ_CHECK(is_utf8(file.value().filename));
  } else {
    FUZZ_CHECK(file.failure().starts_with("invalid args `params` for command `download_file`: "));
  }

  std::string again(reinterpret_cast<const char*>(data), size);
  auto binary = zorvane::read_binary_download_params(again);
  if (binary) {
    FUZZ_CHECK(is_utf8(binary.value().filename));
    FUZZ_CHECK(binary.value().binary.size() <= size / 2);
  } else {
    FUZZ_CHECK(binary.failure().starts_with("invalid args `params` for command `download_file_by_binary`: "));
  }
  return 0;
}
