#pragma once
// Menu texts that need no display: the accelerator parser and how the standard items look on
// this desktop. The GTK menu code turns these into widgets and key bindings.

#include <string>
#include <string_view>

#include "shell/shell.h"
#include "util/outcome.h"

namespace zorvane {

struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;  // X key symbol name: "w", "l", "F11", "plus"
  bool operator==(const Accelerator&) const = default;
};

// Reads "CmdOrCtrl+Shift+L": modifiers then one key, joined by "+", letter case ignored.
// CmdOrCtrl (and CommandOrControl) is Control on this desktop; Cmd, Command, Meta and Super
// name the Super key; Option is Alt.
Outcome<Accelerator> parse_accelerator(std::string_view text);

struct NativeItemLook {
  std::string title;
  std::string accelerator;  // as parse_accelerator reads it; empty: no shortcut
  bool sensitive = true;
  // Editing shortcuts go to the page first, so a page's own editor can handle them; the
  // item acts only when the page leaves the key alone.
  bool page_first = false;
};

// The title, shortcut and state of a standard item; `app_name` is the product name, and
// titles that carry it are trimmed ("Quit" when there is no name).
NativeItemLook native_item_look(shell::NativeItem item, std::string_view app_name);

// Whether any submenu holds the standard item.
bool has_native_item(const shell::Menu& menu, shell::NativeItem item);

}  // namespace zorvane
