#pragma once
// The system's description of an error number, as the page and the user see it.

#include <string>

namespace zorvane {

// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

}  // namespace zorvane
