#pragma once

#include <string>
#include <vector>

namespace zorvane {

// The start-up sequence, with the program's command line (its name first). Returns only when
// the program quits normally.
void run_app(std::vector<std::string> command_line);

}  // namespace zorvane
