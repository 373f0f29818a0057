#pragma once
// Files of the repository that unit tests read (the settings, shared tables, the sources).

#include <string>

namespace zorvane::testing {

// The repository's path joined with `relative` (which starts with a '/').
std::string source_path(const std::string& relative);

}  // namespace zorvane::testing
