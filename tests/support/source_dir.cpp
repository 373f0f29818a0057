// The only file compiled with the repository's path: any other test file compiles the same in
// every clone, so the compiler cache serves it to the next clone.
#include "source_dir.h"

namespace zorvane::testing {

std::string source_path(const std::string& relative) {
  return ZORVANE_SOURCE_DIR + relative;
}

}  // namespace zorvane::testing
