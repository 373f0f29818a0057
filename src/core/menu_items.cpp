/*
 * Turns shortcut text into modifier flags plus an X key symbol, describes how each standard menu
 * item looks, and searches a menu for a standard item. parse_accelerator splits the text at "+",
 * trims and lower-cases each part, and lets apply_modifier consume parts until one is no modifier;
 * that part must be the last and is mapped by key_symbol. native_item_look writes its shortcuts in
 * the same text form, so they can be fed back through parse_accelerator.
 */
#include "core/menu_items.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace zorvane {

using shell::MenuEntry;
using shell::NativeItem;
using shell::Submenu;

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // Each byte passes through unsigned char, so bytes above 127 never reach std::tolower as
  // negative values.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  auto first = text.find_first_not_of(space);
  // Empty or all-blank text gives an empty string, which parse_accelerator reports as an empty
  // part.
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

// Sets the modifier a token names; false when the token is no modifier.
bool apply_modifier(const std::string& token, Accelerator& accelerator) {
  if (token == "cmdorctrl" || token == "commandorcontrol" || token == "ctrl" || token == "control") {
    accelerator.control = true;
  } else if (token == "shift") {
    accelerator.shift = true;
  } else if (token == "alt" || token == "option") {
    accelerator.alt = true;
  } else if (token == "super" || token == "meta" || token == "cmd" || token == "command") {
    accelerator.super = true;
  } else {
    return false;
  }
  return true;
}

// The X key symbol name of a key token (already lower case), or empty when unknown.
std::string key_symbol(const std::string& token) {
  // A single letter or digit is its own key symbol, since parse_accelerator has already
  // lower-cased it: "l" stays "l".
  if (token.size() == 1 && std::isalnum(static_cast<unsigned char>(token[0]))) return token;
  // Function keys: "f11" gives "F11"; "f0", "f25" and "f01" give nothing, the last for its leading
  // zero. The two-digit cap keeps std::stoi in range.
  if (token.size() >= 2 && token.size() <= 3 && token[0] == 'f' &&
      std::all_of(token.begin() + 1, token.end(), [](unsigned char c) { return std::isdigit(c); })) {
    int number = std::stoi(token.substr(1));
    if (number >= 1 && number <= 24 && token[1] != '0') return "F" + std::to_string(number);
    return {};
  }
  // A table read across, kept so by the formatter.
  // clang-format off
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 32> named{{
      {"plus", "plus"},       {"minus", "minus"},         {"-", "minus"},
      {"=", "equal"},         {",", "comma"},             {".", "period"},
      {"/", "slash"},         {";", "semicolon"},         {"'", "apostrophe"},
      {"[", "bracketleft"},   {"]", "bracketright"},      {"\\", "backslash"},
      {"`", "grave"},         {"space", "space"},         {"tab", "Tab"},
      {"backspace", "BackSpace"}, {"delete", "Delete"},   {"insert", "Insert"},
      {"enter", "Return"},    {"return", "Return"},       {"esc", "Escape"},
      {"escape", "Escape"},   {"up", "Up"},               {"down", "Down"},
      {"left", "Left"},       {"right", "Right"},         {"home", "Home"},
      {"end", "End"},         {"pageup", "Page_Up"},      {"pagedown", "Page_Down"},
      {"printscreen", "Print"}, {"numlock", "Num_Lock"},
  }};
  // clang-format on
  for (auto [name, symbol] : named) {
    // Matching is exact and linear over the table: "pageup" gives "Page_Up", while a plus key must
    // be written "plus", because a bare "+" is the separator.
    if (token == name) return std::string(symbol);
  }
  return {};
}

}  // namespace

Outcome<Accelerator> parse_accelerator(std::string_view text) {
  auto failure = [&](std::string_view why) {
    return Failure{"the shortcut \"" + std::string(text) + "\" " + std::string(why)};
  };
  Accelerator accelerator;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    std::string token = lower(trim(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (token.empty()) return failure("has an empty part");
    bool last = plus == std::string_view::npos;
    // A repeated modifier sets the same flag again, so "Ctrl+Ctrl+A" is accepted as Control+A.
    if (!apply_modifier(token, accelerator)) {
      if (!last) return failure("has a key before its last part");
      accelerator.key = key_symbol(token);
      if (accelerator.key.empty()) return failure("names an unknown key");
      return accelerator;
    }
    // "Ctrl+Shift" ends on a modifier and so names no key.
    if (last) return failure("names no key");
    start = plus + 1;
  }
}

NativeItemLook native_item_look(shell::NativeItem item, std::string_view app_name) {
  switch (item) {
    // The editing items set page_first, so the page sees their keys first; every other item keeps
    // page_first false.
    case NativeItem::Copy: return {"Copy", "CmdOrCtrl+C", true, true};
    case NativeItem::Cut: return {"Cut", "CmdOrCtrl+X", true, true};
    case NativeItem::Paste: return {"Paste", "CmdOrCtrl+V", true, true};
    case NativeItem::Undo: return {"Undo", "CmdOrCtrl+Z", true, true};
    case NativeItem::Redo: return {"Redo", "CmdOrCtrl+Shift+Z", true, true};
    case NativeItem::SelectAll: return {"Select All", "CmdOrCtrl+A", true, true};
    case NativeItem::ToggleFullScreen: return {"Toggle Full Screen", "F11"};
    case NativeItem::Minimize: return {"Minimize", "CmdOrCtrl+M"};
    // Trimming drops the trailing space when app_name is empty, giving "Hide"; Quit below works
    // the same way.
    case NativeItem::Hide: return {trim("Hide " + std::string(app_name)), "CmdOrCtrl+H"};
    // No other applications to hide on this desktop: shown for the familiar layout, disabled.
    case NativeItem::HideOthers: return {"Hide Others", "", false};
    case NativeItem::ShowAll: return {"Show All", ""};
    case NativeItem::Quit: return {trim("Quit " + std::string(app_name)), "CmdOrCtrl+Q"};
  }
  return {};
}

// A menu without submenus, or with only custom items and separators, gives false.
bool has_native_item(const shell::Menu& menu, shell::NativeItem item) {
  return std::ranges::any_of(menu.submenus, [&](const Submenu& submenu) {
    return std::ranges::any_of(submenu.entries, [&](const MenuEntry& entry) {
      const auto* native = std::get_if<NativeItem>(&entry);
      return native != nullptr && *native == item;
    });
  });
}

}  // namespace zorvane
