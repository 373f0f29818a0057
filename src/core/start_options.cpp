/*
 * Defines the --hidden and --autostart command-line entries with English or Chinese help texts and
 * reads their parsed values back. Both tables and the lookups share the same option names, so
 * GApplication stores each value under the key that read_start_options looks up.
 */
#include "core/start_options.h"

#include <string>

#include "util/ui_language.h"

namespace zorvane::shell {
namespace {

constexpr const char* hidden_name = "hidden";
constexpr const char* autostart_name = "autostart";

// G_OPTION_ARG_NONE and G_OPTION_ARG_STRING without arg_data: GApplication keeps the values in
// the options dictionary ("b" and "s").
constexpr GOptionEntry english_entries[] = {
    {hidden_name, 0, 0, G_OPTION_ARG_NONE, nullptr,
     "Start with the window hidden in the tray (minimised where there is no tray)", nullptr},
    {autostart_name, 0, 0, G_OPTION_ARG_STRING, nullptr, "Turn start at login on or off, then exit", "on|off"},
    {},
};

// Same names, types and order as english_entries; only the help texts differ.
constexpr GOptionEntry chinese_entries[] = {
    {hidden_name, 0, 0, G_OPTION_ARG_NONE, nullptr, "启动时将窗口隐藏到托盘（没有托盘时最小化）", nullptr},
    {autostart_name, 0, 0, G_OPTION_ARG_STRING, nullptr, "开启或关闭登录时启动，然后退出", "on|off"},
    {},
};

}  // namespace

const GOptionEntry* start_option_entries() {
  return chinese_ui() ? chinese_entries : english_entries;
}

Outcome<StartOptions> read_start_options(GVariantDict* options) {
  StartOptions read;
  gboolean hidden = FALSE;
  // An absent --hidden leaves hidden false, and an absent --autostart leaves autostart empty.
  if (g_variant_dict_lookup(options, hidden_name, "b", &hidden)) read.hidden = hidden != FALSE;
  const char* autostart = nullptr;
  // "&s" borrows the string held in options, so it is copied into value before use.
  if (g_variant_dict_lookup(options, autostart_name, "&s", &autostart)) {
    std::string value = autostart;
    if (value == "on") {
      read.autostart = true;
    } else if (value == "off") {
      read.autostart = false;
    } else {
      return Failure{chinese_ui() ? "--autostart 的值只能是 on 或 off，而不是 \"" + value + "\""
                                  : "--autostart takes on or off, not \"" + value + "\""};
    }
  }
  return read;
}

}  // namespace zorvane::shell
