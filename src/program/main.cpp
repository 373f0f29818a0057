#include "program/run_app.h"
#include "core/startup_trace.h"
#include "util/log.h"

int main() {
  zorvane::trace_startup("main");
  zorvane::install_log_writer();
  zorvane::run_app();
  return 0;
}
