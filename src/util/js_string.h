#pragma once

#include <string>
#include <string_view>

namespace zorvane {

// `text` (UTF-8) as a double-quoted JavaScript string literal that evaluates to the same
// text: quotes, backslashes, control characters and the two JavaScript line terminators
// U+2028/U+2029 are escaped, everything else is kept as it is.
std::string js_string_literal(std::string_view text);

}  // namespace zorvane
