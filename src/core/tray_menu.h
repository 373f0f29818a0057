#pragma once
// The tray icon's menu as the com.canonical.dbusmenu interface describes it, and the icon's
// texts. Display-free: the shell exports these over D-Bus and carries out the actions.

#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/unread_count.h"

namespace zorvane {

enum class TrayAction { ToggleWindow, ToggleStartAtLogin, Quit };

// What the menu shows.
struct TrayMenuState {
  bool window_shown = false;           // "Hide <name>" rather than "Show <name>"
  std::optional<bool> start_at_login;  // the check item's state; unknown (not yet read): unchecked and disabled
  bool operator==(const TrayMenuState&) const = default;
};

// The item ids: the root is 0.
inline constexpr std::int32_t tray_menu_root = 0;
inline constexpr std::int32_t tray_item_toggle_window = 1;
inline constexpr std::int32_t tray_item_start_at_login = 2;
inline constexpr std::int32_t tray_item_separator = 3;
inline constexpr std::int32_t tray_item_quit = 4;

// GetLayout's answer, "(u(ia{sv}av))", for the item `parent` and `depth` levels below it (-1:
// all); nothing for an id the menu does not have. Floating.
GVariant* tray_menu_layout(const TrayMenuState& state, std::string_view product_name, std::uint32_t revision,
                           std::int32_t parent, std::int32_t depth);

// One item's properties, "a{sv}"; nothing for an unknown id. Floating.
GVariant* tray_menu_item_properties(const TrayMenuState& state, std::string_view product_name, std::int32_t id);

// The action of an Event call: only a "clicked" event on an item with an action has one.
std::optional<TrayAction> tray_menu_event(std::int32_t id, std::string_view event);

// Whether the menu has an item of this id.
bool tray_menu_has_item(std::int32_t id);

// The icon's title (the product name, and the count when there is one: "Mail (3)") and its
// tool tip's body ("3 unread"), empty without a count.
std::string tray_title(std::string_view product_name, const UnreadBadge& badge);
std::string tray_tooltip_body(const UnreadBadge& badge);

}  // namespace zorvane
