// Kept apart from build_menu: this file needs the running shell, the menu's contents do not,
// so unit tests link the contents alone.
#include "core/menu.h"
#include "page_globals.h"
#include "util/fatal.h"

namespace zorvane {

void menu_event_handle(shell::MenuEvent event) {
  if (event.id == close_item_id) {
    if (!shell::put_away(event.window)) fatal("can't minimize window");
  } else if (event.id == goto_url_item_id) {
    // Not awaited: before the page has defined the function the call fails inside the page
    // and nothing happens, which is all a user should see.
    if (!shell::evaluate_script(event.window, std::string(page_globals::url_dialog) + "();")) fatal_without_text();
  }
}

}  // namespace zorvane
