#pragma once
// An environment of the test's own for the functions that take an EnvLookup.

#include <map>
#include <optional>
#include <string>

#include "core/user_dirs.h"

namespace zorvane::testing {

inline shell::EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> std::optional<std::string> {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

}  // namespace zorvane::testing
