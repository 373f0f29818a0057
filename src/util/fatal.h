#pragma once
// Fatal stops: start-up and window failures end the program at once with a fixed message.

#include <string_view>

namespace zorvane {

// Writes the message and a line break to standard error and exits with status 1.
[[noreturn]] void fatal(std::string_view message);

// A stop that carries no text of the program's own (the caller has nothing to add).
[[noreturn]] void fatal_without_text();

}  // namespace zorvane
