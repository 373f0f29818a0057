/*
 * Prints timestamped start-up stages to stderr only while ZORVANE_TRACE_STARTUP is set; the
 * variable is read on every call.
 */
#include "core/startup_trace.h"

#include <glib.h>

#include <cstdio>

namespace zorvane {

bool startup_tracing() {
  return g_getenv("ZORVANE_TRACE_STARTUP") != nullptr;
}

void trace_startup(const char* stage) {
  if (!startup_tracing()) return;
  std::fprintf(stderr, "zorvane startup: %s %" G_GINT64_FORMAT "\n", stage, g_get_monotonic_time());
}

}  // namespace zorvane
