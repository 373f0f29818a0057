#pragma once

namespace zorvane {

// Where start-up time goes: with ZORVANE_TRACE_STARTUP set in the environment, each call prints
// "zorvane startup: <stage> <microseconds on the monotonic clock>" to stderr, a clock that a
// benchmark can read too; without it nothing is printed.
bool startup_tracing();
void trace_startup(const char* stage);

}  // namespace zorvane
