#pragma once

#include <string_view>

namespace zorvane {

// Whether `text` is valid UTF-8. NUL is a valid character here (GLib's own check stops at it).
bool is_utf8(std::string_view text);

}  // namespace zorvane
