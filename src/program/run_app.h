#pragma once

namespace zorvane {

// The start-up sequence for the program's command line; returns the exit status once the
// program quits normally, or at once for a start that only asks for something (help, version,
// a profile's removal, an address handed to another instance or program).
int run_app(int argc, char** argv);

}  // namespace zorvane
