// The two configuration documents: any text gives a record or an error text, never a crash,
// an uncaught exception or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/kova_config.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto kova = zorvane::parse_kova_config(text);
  FUZZ_CHECK(kova || !kova.failure().empty());
  auto shell = zorvane::parse_shell_settings(text);
  FUZZ_CHECK(shell || !shell.failure().empty());
  return 0;
}
