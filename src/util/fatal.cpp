/*
 * Ends the process with status 1, writing the given message to standard error first.
 */
#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace zorvane {

void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::exit(1);
}

void fatal_without_text() {
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace zorvane
