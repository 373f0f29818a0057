/*
 * Builds the application menu as data for the shell: one enabled "File" submenu holding the
 * standard editing items, "Go to URL...", the window items, then "Close Window" and Quit,
 * separated into groups.
 */
#include "core/menu.h"

namespace zorvane {

shell::Menu build_menu() {
  using shell::CustomItem;
  using shell::NativeItem;
  using shell::Separator;
  // The two custom items take their ids from goto_url_item_id and close_item_id, the constants
  // menu_event_handle matches clicks against.
  shell::Submenu file{
      .title = "File",
      .enabled = true,
      .entries =
          {
              NativeItem::Copy,
              NativeItem::Cut,
              NativeItem::Paste,
              NativeItem::Undo,
              NativeItem::Redo,
              NativeItem::SelectAll,
              Separator{},
              CustomItem{
                  .id = std::string(goto_url_item_id), .title = "Go to URL...", .accelerator = "CmdOrCtrl+Shift+L"},
              Separator{},
              NativeItem::ToggleFullScreen,
              NativeItem::Minimize,
              NativeItem::Hide,
              NativeItem::HideOthers,
              NativeItem::ShowAll,
              Separator{},
              CustomItem{.id = std::string(close_item_id), .title = "Close Window", .accelerator = "CmdOrCtrl+W"},
              NativeItem::Quit,
          },
  };
  return shell::Menu{.submenus = {std::move(file)}};
}

}  // namespace zorvane
