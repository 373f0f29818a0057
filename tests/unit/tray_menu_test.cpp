#include <glib.h>
#include <gtest/gtest.h>

#include "core/tray_menu.h"

namespace zorvane::shell {
namespace {

struct Variant {
  GVariant* value;
  explicit Variant(GVariant* floating) : value(floating ? g_variant_ref_sink(floating) : nullptr) {}
  ~Variant() {
    if (value) g_variant_unref(value);
  }
  std::string text() const {
    g_autofree gchar* printed = g_variant_print(value, FALSE);
    return printed;
  }
};

TEST(TrayMenu, LayoutHasTheItemsWithTheirState) {
  TrayMenuState state{.window_shown = true, .start_at_login = true};
  Variant layout(tray_menu_layout(state, "My_App", 7, tray_menu_root, -1));
  ASSERT_TRUE(layout.value);
  EXPECT_STREQ(g_variant_get_type_string(layout.value), "(u(ia{sv}av))");
  EXPECT_EQ(layout.text(),
            "(7, (0, {'children-display': <'submenu'>}, "
            "[<(1, {'label': <'Hide My__App'>}, @av [])>, "
            "<(2, {'label': <'Start at Login'>, 'toggle-type': <'checkmark'>, 'toggle-state': <1>, "
            "'enabled': <true>}, @av [])>, "
            "<(3, {'type': <'separator'>}, @av [])>, "
            "<(4, {'label': <'Quit My__App'>}, @av [])>]))");

  // Hidden, start at login not yet known; only the root's own level; one item; an unknown one.
  Variant hidden(tray_menu_layout(TrayMenuState{}, "App", 1, tray_menu_root, 0));
  EXPECT_EQ(hidden.text(), "(1, (0, {'children-display': <'submenu'>}, []))");
  Variant item(tray_menu_item_properties(TrayMenuState{}, "App", tray_item_start_at_login));
  EXPECT_EQ(item.text(),
            "{'label': <'Start at Login'>, 'toggle-type': <'checkmark'>, 'toggle-state': <0>, "
            "'enabled': <false>}");
  Variant show(tray_menu_item_properties(TrayMenuState{}, "App", tray_item_toggle_window));
  EXPECT_EQ(show.text(), "{'label': <'Show App'>}");
  EXPECT_EQ(tray_menu_layout(state, "App", 1, 99, -1), nullptr);
  EXPECT_EQ(tray_menu_item_properties(state, "App", -1), nullptr);
}

TEST(TrayMenu, ClicksBecomeActions) {
  EXPECT_EQ(tray_menu_event(tray_item_toggle_window, "clicked"), TrayAction::ToggleWindow);
  EXPECT_EQ(tray_menu_event(tray_item_start_at_login, "clicked"), TrayAction::ToggleStartAtLogin);
  EXPECT_EQ(tray_menu_event(tray_item_quit, "clicked"), TrayAction::Quit);
  EXPECT_EQ(tray_menu_event(tray_item_quit, "hovered"), std::nullopt);
  EXPECT_EQ(tray_menu_event(tray_item_separator, "clicked"), std::nullopt);
  EXPECT_EQ(tray_menu_event(tray_menu_root, "opened"), std::nullopt);
  EXPECT_EQ(tray_menu_event(42, "clicked"), std::nullopt);
}

TEST(TrayMenu, TitleAndToolTipCarryTheCount) {
  EXPECT_EQ(tray_title("Mail", UnreadBadge{}), "Mail");
  EXPECT_EQ(tray_title("Mail", UnreadBadge{.count = 3, .label = "3"}), "Mail (3)");
  EXPECT_EQ(tray_title("Mail", UnreadBadge{.count = 99, .label = "99+"}), "Mail (99+)");
  EXPECT_EQ(tray_tooltip_body(UnreadBadge{.count = 3, .label = "3"}), "3 unread");
  EXPECT_EQ(tray_tooltip_body(UnreadBadge{}), "");
  EXPECT_EQ(tray_tooltip_body(UnreadBadge{.count = 0, .label = "\u2022"}), "New activity");
}

}  // namespace
}  // namespace zorvane::shell
