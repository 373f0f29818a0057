// The window-state file as found on disk: any bytes decode or are refused, and what decodes
// survives a save and a load unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "core/window_state_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvane;
  auto decoded = decode_window_state(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!decoded) return 0;
  // Compared as encoded bytes: a saved NaN size is kept, but never equals itself.
  std::string saved = encode_window_state(*decoded);
  FUZZ_CHECK(saved.size() <= size);  // duplicate labels collapse, nothing is added
  auto reloaded = decode_window_state(saved);
  FUZZ_CHECK(reloaded.has_value());
  FUZZ_CHECK(encode_window_state(*reloaded) == saved);
  return 0;
}
