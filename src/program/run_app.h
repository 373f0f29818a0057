#pragma once

#include <string>
#include <vector>

namespace zorvane {

// The start-up sequence, with the program's command line (its name first). Returns the exit
// status when the program quits normally or a start option ended the start.
int run_app(std::vector<std::string> command_line);

}  // namespace zorvane
