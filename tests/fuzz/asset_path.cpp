// Request paths of the asset scheme: a key, when there is one, names a file inside the
// bundle: it starts with "/", and no segment is empty, ".", "..", or holds a backslash or NUL.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "core/asset_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto key = zorvane::asset_key(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!key) return 0;
  std::string_view rest = *key;
  FUZZ_CHECK(rest.starts_with('/'));
  FUZZ_CHECK(rest.find('\\') == std::string_view::npos);
  FUZZ_CHECK(rest.find('\0') == std::string_view::npos);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the "/"
    std::string_view segment = rest.substr(0, rest.find('/'));
    FUZZ_CHECK(!segment.empty() && segment != "." && segment != "..");
    rest.remove_prefix(segment.size());
  }
  return 0;
}
