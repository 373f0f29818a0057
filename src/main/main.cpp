/*
 * Installs the log writer, runs the app, then exits with status 0.
 */
#include "main/run_app.h"
#include "util/log.h"

int main() {
  zorvane::install_log_writer();
  zorvane::run_app();
  return 0;
}
