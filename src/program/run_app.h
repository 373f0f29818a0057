#pragma once

namespace zorvane {

// The start-up sequence. Returns only when the program quits normally.
void run_app();

}  // namespace zorvane
