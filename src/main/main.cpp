#include <glib.h>

#include "main/run_app.h"

int main() {
  // Diagnostics (the debug messages asked for with G_MESSAGES_DEBUG included) go to stderr,
  // never mixed into what the program prints.
  g_log_writer_default_set_use_stderr(TRUE);
  zorvane::run_app();
  return 0;
}
