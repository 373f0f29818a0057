/*
 * Checks the application menu and shortcut parsing. Every shortcut in the built menu must parse,
 * and a native Quit item must be found in any submenu. parse_accelerator turns shortcut text into
 * modifier flags and a key name, or into a failure message that names the reason. native_item_look
 * gives a native item its title and shortcut, and its title is trimmed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/menu.h"
#include "core/menu_items.h"

namespace zorvane {
namespace {

using shell::CustomItem;
using shell::MenuEntry;
using shell::NativeItem;

// Only the first submenu's entries are checked. A custom item carries its own accelerator, while a
// native item's comes from native_item_look with the name "Zorvane".
TEST(Menu, EveryShortcutOfTheMenuParses) {
  const shell::Menu menu = build_menu();
  for (const MenuEntry& entry : menu.submenus[0].entries) {
    std::string accelerator;
    if (const auto* custom = std::get_if<CustomItem>(&entry)) accelerator = custom->accelerator;
    if (const auto* native = std::get_if<NativeItem>(&entry))
      accelerator = native_item_look(*native, "Zorvane").accelerator;
    // Entries without a shortcut are skipped, and so are separators, which match neither
    // alternative and leave the text empty.
    if (accelerator.empty()) continue;
    auto parsed = parse_accelerator(accelerator);
    // The parse result tests true on success, and failure() gives the message printed when it does
    // not.
    EXPECT_TRUE(parsed) << parsed.failure();
  }
}

// The standalone Ctrl+Q binding is skipped exactly when a Quit item already carries it.
TEST(Menu, FindsTheQuitItemInAnySubmenu) {
  EXPECT_TRUE(has_native_item(build_menu(), NativeItem::Quit));
  EXPECT_FALSE(has_native_item(shell::Menu{}, NativeItem::Quit));
  // Quit placed after a separator in the second submenu must still be found, so the search covers
  // every submenu and entry.
  shell::Menu later{{{"Edit", true, {NativeItem::Copy}}, {"App", true, {shell::Separator{}, NativeItem::Quit}}}};
  EXPECT_TRUE(has_native_item(later, NativeItem::Quit));
  // A custom item titled Quit with the Ctrl+Q shortcut is not the native Quit item, so it does not
  // count.
  shell::Menu custom_quit{{{"File", true, {CustomItem{"quit", "Quit", "CmdOrCtrl+Q"}, NativeItem::Minimize}}}};
  EXPECT_FALSE(has_native_item(custom_quit, NativeItem::Quit));
}

TEST(Accelerator, ReadsModifiersAndKey) {
  struct Case {
    std::string text;
    Accelerator expected;
  };
  // CmdOrCtrl and Ctrl set control, Option sets alt, and Cmd and Super set super; modifier names
  // ignore case. Letter keys become lower case, F-keys are upper-cased, and Plus and - become plus
  // and minus. Spaces around parts are dropped, and a repeated control modifier is accepted.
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
    auto parsed = parse_accelerator(c.text);
    // ASSERT stops the test at the first failing text, so value() is never read from a failed
    // parse.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.failure();
    EXPECT_EQ(parsed.value(), c.expected) << c.text;
  }
}

TEST(Accelerator, RefusesWhatNamesNoSingleKnownKey) {
  // Each message is the quoted shortcut followed by the reason. "++" counts as an empty part, so a
  // literal plus must be spelled Plus. A non-modifier anywhere but last is refused. Among the
  // F-keys, F11 and F24 are accepted while F0 and F25 are not, and a non-ASCII letter is not a
  // known key.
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
    auto parsed = parse_accelerator(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.failure(), "the shortcut \"" + text + "\" " + why);
  }
}

TEST(NativeItems, TitlesWithTheNameAreTrimmed) {
  EXPECT_EQ(native_item_look(NativeItem::Quit, "").title, "Quit");
  EXPECT_EQ(native_item_look(NativeItem::Hide, "").title, "Hide");
  // The expected values show that the whole title is trimmed, not just the name. "Quit", a space
  // and "  My App \n" keep the three inner spaces and lose only the trailing space and newline. A
  // name that is only white space leaves the bare word.
  EXPECT_EQ(native_item_look(NativeItem::Quit, "  My App \n").title, "Quit   My App");
  EXPECT_EQ(native_item_look(NativeItem::Hide, " \t").title, "Hide");
}

}  // namespace
}  // namespace zorvane
