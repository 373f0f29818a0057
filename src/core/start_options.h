#pragma once
// The start options of the tray and start at login, kept in one place: the GApplication reads
// them with the rest of its command line (g_application_add_main_option_entries) and hands
// them over in handle-local-options.

#include <glib.h>

#include <optional>

#include "util/outcome.h"

namespace zorvane::shell {

struct StartOptions {
  bool hidden = false;             // --hidden: start hidden to the tray, else minimised
  std::optional<bool> autostart;   // --autostart=on|off: set start at login, then exit
};

// The entries, ended by an empty one, with their help texts in the user's language.
const GOptionEntry* start_option_entries();

// The options as GApplication parsed them into `options`; a failure for an --autostart value
// other than on or off, as the one line the user sees.
Outcome<StartOptions> read_start_options(GVariantDict* options);

}  // namespace zorvane::shell
