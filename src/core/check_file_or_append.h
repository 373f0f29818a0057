#pragma once
// Free names in the Downloads folder: report.pdf, then report-1.pdf, report-2.pdf, ...

#include <cstdint>
#include <string>
#include <string_view>

#include "util/outcome.h"

namespace zorvane {

// The name a requested download name is saved under, directly in the Downloads folder: the
// text after its last "/", without leading dots so that the file is never hidden; "download"
// when nothing is left (an empty name, ".", "..", a name ending in "/"). A name holding a
// control character (NUL included) is refused.
Outcome<std::string> download_file_name(std::string_view requested);

// The next name of the numbered sequence: the number after the last "-" of the stem is
// raised (report-7.pdf -> report-8.pdf, in 32 bits without sign), or "-1" is added
// (report.pdf -> report-1.pdf). A name with no extension stays without one (README ->
// README-1, .profile -> .profile-1). A name that would be longer than `longest` bytes has its
// stem shortened at a character boundary (UTF-8) before the number; the number and the
// extension are kept whole, so a name whose extension leaves no room stays too long.
std::string numbered_file_name(std::string_view name, std::size_t longest = SIZE_MAX);

// `path` when examining it fails (nothing there, or no permission to look), else the first
// numbered name after it that names nothing. Symbolic links are followed, so a dangling one
// counts as free. Creates nothing and reserves nothing.
std::string check_file_or_append(std::string path);

}  // namespace zorvane
