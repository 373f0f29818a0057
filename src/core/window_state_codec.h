#pragma once
// The window-state file: every tracked window's saved size, position and state, keyed by
// window label. Little-endian, no header: an entry count, then per entry the label's length
// and bytes, two doubles (content size, logical units), two int32 (outer position, physical
// pixels) and four boolean bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

struct WindowStateRecord {
  double width = 0;
  double height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowStateRecord&) const = default;
};

// A record equal to the default one counts as no saved state.
inline bool is_default_record(const WindowStateRecord& record) {
  return record == WindowStateRecord{};
}

using WindowStateCache = std::map<std::string, WindowStateRecord, std::less<>>;

inline constexpr std::string_view window_state_file_name = ".window-state";

// Nothing unless the bytes decode completely: a length running past the end, a boolean byte
// other than 0 or 1, or a label that is not UTF-8 rejects the whole file. Of two entries
// with the same label the later one wins.
std::optional<WindowStateCache> decode_window_state(std::string_view bytes);

std::string encode_window_state(const WindowStateCache& cache);

}  // namespace zorvane
