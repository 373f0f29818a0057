#pragma once
// The application's version, read as a semantic version: major.minor.patch, with optional
// pre-release and build parts ("1.0.0", "2.1.3-beta.2+build.7").

#include <cstdint>
#include <string>
#include <string_view>

#include "util/outcome.h"

namespace zorvane {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // after '-', empty when absent
  std::string build;        // after '+', empty when absent
};

// Fails with a text that names the version and what is wrong with it.
Outcome<Version> parse_version(std::string_view text);

}  // namespace zorvane
