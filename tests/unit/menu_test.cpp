#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/menu/menu.h"
#include "shell/core/menu_items.h"

namespace zorvane {
namespace {

using shell::Accelerator;
using shell::CustomItem;
using shell::MenuEntry;
using shell::NativeItem;
using shell::Separator;

TEST(Menu, OneFileSubmenuWithTheSeventeenEntriesInOrder) {
  shell::Menu menu = build_menu();
  ASSERT_EQ(menu.submenus.size(), 1u);
  const shell::Submenu& file = menu.submenus[0];
  EXPECT_EQ(file.title, "File");
  EXPECT_TRUE(file.enabled);
  const std::vector<MenuEntry> expected{
      NativeItem::Copy,
      NativeItem::Cut,
      NativeItem::Paste,
      NativeItem::Undo,
      NativeItem::Redo,
      NativeItem::SelectAll,
      Separator{},
      CustomItem{"goto_url", "Go to URL...", "CmdOrCtrl+Shift+L"},
      Separator{},
      NativeItem::ToggleFullScreen,
      NativeItem::Minimize,
      NativeItem::Hide,
      NativeItem::HideOthers,
      NativeItem::ShowAll,
      Separator{},
      CustomItem{"close", "Close Window", "CmdOrCtrl+W"},
      NativeItem::Quit,
  };
  EXPECT_EQ(file.entries, expected);
}

TEST(Menu, EveryShortcutOfTheMenuParses) {
  const shell::Menu menu = build_menu();
  for (const MenuEntry& entry : menu.submenus[0].entries) {
    std::string accelerator;
    if (const auto* custom = std::get_if<CustomItem>(&entry)) accelerator = custom->accelerator;
    if (const auto* native = std::get_if<NativeItem>(&entry)) accelerator = shell::native_item_look(*native, "Zorvane").accelerator;
    if (accelerator.empty()) continue;
    auto parsed = shell::parse_accelerator(accelerator);
    EXPECT_TRUE(parsed) << parsed.failure();
  }
}

TEST(Accelerator, ReadsModifiersAndKey) {
  struct Case {
    std::string text;
    Accelerator expected;
  };
  const std::vector<Case> cases{
      {"CmdOrCtrl+W", {.control = true, .key = "w"}},
      {"CmdOrCtrl+Shift+L", {.control = true, .shift = true, .key = "l"}},
      {"commandorcontrol+shift+l", {.control = true, .shift = true, .key = "l"}},
      {"Ctrl+Alt+Delete", {.control = true, .alt = true, .key = "Delete"}},
      {"Option+Cmd+H", {.alt = true, .super = true, .key = "h"}},
      {"Super+1", {.super = true, .key = "1"}},
      {"F11", {.key = "F11"}},
      {"Shift+f24", {.shift = true, .key = "F24"}},
      {"CmdOrCtrl+Plus", {.control = true, .key = "plus"}},
      {"CmdOrCtrl+-", {.control = true, .key = "minus"}},
      {" Ctrl + Shift + Z ", {.control = true, .shift = true, .key = "z"}},
      {"CmdOrCtrl+Shift+Ctrl+Q", {.control = true, .shift = true, .key = "q"}},
  };
  for (const Case& c : cases) {
    auto parsed = shell::parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.failure();
    EXPECT_EQ(parsed.value(), c.expected) << c.text;
  }
}

TEST(Accelerator, RefusesWhatNamesNoSingleKnownKey) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"", "has an empty part"},
      {"CmdOrCtrl+", "has an empty part"},
      {"CmdOrCtrl++", "has an empty part"},
      {"+W", "has an empty part"},
      {"CmdOrCtrl+Shift", "names no key"},
      {"W+CmdOrCtrl", "has a key before its last part"},
      {"CmdOrCtrl+A+B", "has a key before its last part"},
      {"CmdOrCtrl+Hyperspace", "names an unknown key"},
      {"F0", "names an unknown key"},
      {"F25", "names an unknown key"},
      {"CmdOrCtrl+é", "names an unknown key"},
  };
  for (const auto& [text, why] : cases) {
    auto parsed = shell::parse_accelerator(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.failure(), "the shortcut \"" + text + "\" " + why);
  }
}

TEST(NativeItems, TitlesShortcutsAndStates) {
  struct Case {
    NativeItem item;
    std::string title, accelerator;
    bool sensitive, page_first;
  };
  const std::vector<Case> cases{
      {NativeItem::Copy, "Copy", "CmdOrCtrl+C", true, true},
      {NativeItem::Cut, "Cut", "CmdOrCtrl+X", true, true},
      {NativeItem::Paste, "Paste", "CmdOrCtrl+V", true, true},
      {NativeItem::Undo, "Undo", "CmdOrCtrl+Z", true, true},
      {NativeItem::Redo, "Redo", "CmdOrCtrl+Shift+Z", true, true},
      {NativeItem::SelectAll, "Select All", "CmdOrCtrl+A", true, true},
      {NativeItem::ToggleFullScreen, "Toggle Full Screen", "F11", true, false},
      {NativeItem::Minimize, "Minimize", "CmdOrCtrl+M", true, false},
      {NativeItem::Hide, "Hide Zorvane", "CmdOrCtrl+H", true, false},
      {NativeItem::HideOthers, "Hide Others", "", false, false},
      {NativeItem::ShowAll, "Show All", "", true, false},
      {NativeItem::Quit, "Quit Zorvane", "CmdOrCtrl+Q", true, false},
  };
  for (const Case& c : cases) {
    shell::NativeItemLook look = shell::native_item_look(c.item, "Zorvane");
    EXPECT_EQ(look.title, c.title);
    EXPECT_EQ(look.accelerator, c.accelerator) << c.title;
    EXPECT_EQ(look.sensitive, c.sensitive) << c.title;
    EXPECT_EQ(look.page_first, c.page_first) << c.title;
  }
}

TEST(NativeItems, TitlesWithTheNameAreTrimmed) {
  EXPECT_EQ(shell::native_item_look(NativeItem::Quit, "").title, "Quit");
  EXPECT_EQ(shell::native_item_look(NativeItem::Hide, "").title, "Hide");
  EXPECT_EQ(shell::native_item_look(NativeItem::Quit, "  My App \n").title, "Quit   My App");
  EXPECT_EQ(shell::native_item_look(NativeItem::Hide, " \t").title, "Hide");
}

}  // namespace
}  // namespace zorvane
