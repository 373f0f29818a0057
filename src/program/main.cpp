/*
 * Marks the start in the startup trace, installs the log writer and returns run_app's exit status.
 */
#include <string>
#include <vector>

#include "program/run_app.h"
#include "core/startup_trace.h"
#include "util/log.h"

int main(int argc, char** argv) {
  zorvane::trace_startup("main");
  zorvane::install_log_writer();
  return zorvane::run_app(argc, argv);
}
