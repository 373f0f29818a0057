#pragma once
// The application menu: one "File" submenu with the standard editing and window items and
// the program's two own items, "Go to URL..." and "Close Window".

#include <string_view>

#include "shell/shell.h"

namespace zorvane {

inline constexpr std::string_view goto_url_item_id = "goto_url";
inline constexpr std::string_view close_item_id = "close";

shell::Menu build_menu();

// Called by the shell on the main thread for each click on one of the program's own items
// (or its shortcut). "close" minimises the event's window, "goto_url" opens the page's URL
// dialog; other ids are ignored.
void menu_event_handle(shell::MenuEvent event);

}  // namespace zorvane
