/*
 * Builds the tray menu's dbusmenu answers and the icon's texts from a TrayMenuState and the
 * product name. items fixes the root's children and their order. layout_of walks down from an id
 * and calls properties_of, which gives each id its label, toggle and type properties.
 * tray_menu_event maps clicks back to actions. Each call builds new floating GVariants from the
 * state passed in, and nothing is kept between calls.
 */
#include "core/tray_menu.h"

#include <algorithm>
#include <array>

#include "util/i18n.h"

namespace zorvane {
namespace {

// One of the menu's texts with the product name in it, in the user's language: whole
// sentences, so that a translation may put the name where its language wants it.
std::string with_name(const char* format, std::string_view product_name) {
  return printf_text(format, std::string(product_name).c_str());
}

// dbusmenu labels take '_' as the mnemonic's mark: the product name's own are doubled.
std::string label_text(std::string_view text) {
  // "My_Mail" becomes "My__Mail", which shows one underscore instead of marking M as a mnemonic.
  std::string label;
  for (char c : text) {
    label += c;
    if (c == '_') label += '_';
  }
  return label;
}

// The root's children in display order. The root itself is not in this list, and
// tray_menu_has_item accounts for that.
constexpr std::array<std::int32_t, 4> items = {tray_item_toggle_window, tray_item_start_at_login, tray_item_separator,
                                               tray_item_quit};

void add(GVariantBuilder& properties, const char* key, GVariant* value) {
  g_variant_builder_add(&properties, "{sv}", key, value);
}

GVariant* properties_of(const TrayMenuState& state, std::string_view product_name, std::int32_t id) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  switch (id) {
    case tray_menu_root: add(properties, "children-display", g_variant_new_string("submenu")); break;
    case tray_item_toggle_window: {
      // The name is escaped before it goes into the sentence, so only the name's own underscores
      // are doubled.
      std::string label = with_name(state.window_shown ? _("Hide %s") : _("Show %s"), label_text(product_name));
      add(properties, "label", g_variant_new_string(label.c_str()));
      break;
    }
    case tray_item_start_at_login:
      add(properties, "label", g_variant_new_string(_("Start at Login")));
      add(properties, "toggle-type", g_variant_new_string("checkmark"));
      // value_or(false) together with has_value() shows a state not yet read as unchecked and
      // disabled.
      add(properties, "toggle-state", g_variant_new_int32(state.start_at_login.value_or(false) ? 1 : 0));
      add(properties, "enabled", g_variant_new_boolean(state.start_at_login.has_value()));
      break;
    case tray_item_separator: add(properties, "type", g_variant_new_string("separator")); break;
    case tray_item_quit: {
      std::string label = with_name(_("Quit %s"), label_text(product_name));
      add(properties, "label", g_variant_new_string(label.c_str()));
      break;
    }
    // A builder that is not ended must be cleared. Returning nullptr lets
    // tray_menu_item_properties report an unknown id.
    default: g_variant_builder_clear(&properties); return nullptr;
  }
  return g_variant_builder_end(&properties);
}

GVariant* layout_of(const TrayMenuState& state, std::string_view product_name, std::int32_t id, std::int32_t depth) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Depth 0 gives the root alone, -1 stays -1 at every level, and a positive depth counts down.
  // Only the root has children, so the recursion goes one level deep.
  if (id == tray_menu_root && depth != 0) {
    for (std::int32_t item : items) {
      g_variant_builder_add(&children, "v", layout_of(state, product_name, item, depth < 0 ? -1 : depth - 1));
    }
  }
  // g_variant_new takes the floating properties and ends the children builder through "av".
  return g_variant_new("(i@a{sv}av)", id, properties_of(state, product_name, id), &children);
}

}  // namespace

bool tray_menu_has_item(std::int32_t id) {
  return id == tray_menu_root || std::find(items.begin(), items.end(), id) != items.end();
}

GVariant* tray_menu_layout(const TrayMenuState& state, std::string_view product_name, std::uint32_t revision,
                           std::int32_t parent, std::int32_t depth) {
  if (!tray_menu_has_item(parent)) return nullptr;
  return g_variant_new("(u@(ia{sv}av))", revision, layout_of(state, product_name, parent, depth));
}

GVariant* tray_menu_item_properties(const TrayMenuState& state, std::string_view product_name, std::int32_t id) {
  return properties_of(state, product_name, id);
}

std::optional<TrayAction> tray_menu_event(std::int32_t id, std::string_view event) {
  // Any other event gives no action, and so does a click on the root or the separator.
  if (event != "clicked") return std::nullopt;
  switch (id) {
    case tray_item_toggle_window: return TrayAction::ToggleWindow;
    case tray_item_start_at_login: return TrayAction::ToggleStartAtLogin;
    case tray_item_quit: return TrayAction::Quit;
    default: return std::nullopt;
  }
}

std::string tray_title(std::string_view product_name, const UnreadBadge& badge) {
  std::string title(product_name);
  // A count of 0 keeps the bare name even when the badge is shown.
  if (badge.count > 0) title += " (" + badge.label + ")";
  return title;
}

std::string tray_tooltip_body(const UnreadBadge& badge) {
  if (!badge.shown()) return {};
  // A shown badge with count 0 means activity without a number.
  if (badge.count == 0) return _("New activity");
  // The label is the count as the page wrote it (3, 1,234, 99+).
  return with_name(_("%s unread"), badge.label);
}

}  // namespace zorvane
