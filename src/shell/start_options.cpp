// The start options read from the command line: --autostart=on|off sets start at login and
// ends the start; --hidden is kept for the main window.

#define G_LOG_DOMAIN "zorvane-app"

#include "core/start_options.h"
#include "shell/internal.h"

namespace zorvane::shell {

int take_start_options(GVariantDict* options, AppState& app) {
  auto read = read_start_options(options);
  if (!read) {
    g_printerr("%s\n", read.failure().c_str());
    return 2;
  }
  if (read.value().autostart) {
    auto done = set_start_at_login_now(*read.value().autostart, app.settings.product_name,
                                       app.settings.application_id);
    if (!done) {
      g_printerr("%s\n", done.failure().c_str());
      return 1;
    }
    return 0;
  }
  app.start_hidden = read.value().hidden;
  return -1;
}

}  // namespace zorvane::shell
