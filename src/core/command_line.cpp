#include "core/command_line.h"

#include <glib.h>

#include "core/profile.h"
#include "util/i18n.h"

namespace zorvane {
namespace {

// The texts a user sees on the terminal, in one place; the option parser translates those
// of the table itself.
constexpr const char* summary_text =
    N_("ADDRESS, an address of the app's site, opens in the app's window (in the running app, when there "
       "is one); another web address goes to the default browser.");
constexpr const char* help_option_text = N_("Show the options and leave");
constexpr const char* version_option_text = N_("Show the product name and version and leave");
constexpr const char* profile_option_text =
    N_("Run with the profile NAME: its own sign-ins, storage, permissions and window, beside the other profiles");
constexpr const char* remove_profile_option_text = N_("Remove the profile NAME: its launcher entry and all its data");
constexpr const char* hidden_option_text =
    N_("Start with the window hidden in the tray (minimised where there is no tray)");
constexpr const char* autostart_option_text = N_("Turn start at login on or off, then leave");
constexpr const char* one_address_text = N_("only one address can be opened at a time");

// The usage line: the help's first paragraph on one line ("Usage: zorvane [OPTION…] [ADDRESS]").
std::string usage_line(GOptionContext* context) {
  g_autofree gchar* help = g_option_context_get_help(context, TRUE, nullptr);
  std::string text = help ? help : "";
  text = text.substr(0, text.find("\n\n"));
  std::string line;
  for (char c : text) {
    bool space = c == ' ' || c == '\n';
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

Outcome<AddressPlace> place_of_address(std::string_view address, std::span<const RemoteAccessRule> rules) {
  std::string text(address);
  g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) {
    return Failure{printf_text(_("\"%s\" is not an address: give an http or https address"), text.c_str())};
  }
  g_autofree gchar* scheme = g_ascii_strdown(g_uri_get_scheme(uri), -1);
  std::string_view kind = scheme;
  if (kind != "http" && kind != "https") {
    return Failure{printf_text(_("\"%s\" is not opened: only http and https addresses are"), text.c_str())};
  }
  const char* host = g_uri_get_host(uri);
  if (host == nullptr || *host == '\0') {
    return Failure{printf_text(_("\"%s\" is not opened: a web address needs a host"), text.c_str())};
  }
  // Host names are the same in any case; the web view loads them in lower case, as the
  // remote access rule then sees them.
  for (const auto& rule : rules) {
    if (!rule.domain.empty() && g_ascii_strcasecmp(host, rule.domain.c_str()) == 0) return AddressPlace::Site;
  }
  return AddressPlace::Other;
}

Outcome<StartAction> read_command_line(std::vector<std::string> arguments, std::span<const RemoteAccessRule> rules) {
  gboolean help = FALSE;
  gboolean version = FALSE;
  g_autofree gchar* profile = nullptr;
  g_autofree gchar* remove_profile = nullptr;
  gboolean hidden = FALSE;
  g_autofree gchar* autostart = nullptr;
  g_auto(GStrv) rest = nullptr;
  // Every option of the program, in the order the help lists them. Values are taken as bytes
  // (the filename kinds), never converted from the locale's character set, which fails on
  // anything but ASCII in the C locale; the rules below say what they may hold.
  const GOptionEntry entries[] = {
      {"help", 'h', 0, G_OPTION_ARG_NONE, &help, help_option_text, nullptr},
      {"version", 0, 0, G_OPTION_ARG_NONE, &version, version_option_text, nullptr},
      {"profile", 0, 0, G_OPTION_ARG_FILENAME, &profile, profile_option_text, "NAME"},
      {"remove-profile", 0, 0, G_OPTION_ARG_FILENAME, &remove_profile, remove_profile_option_text, "NAME"},
      {"hidden", 0, 0, G_OPTION_ARG_NONE, &hidden, hidden_option_text, nullptr},
      {"autostart", 0, 0, G_OPTION_ARG_FILENAME, &autostart, autostart_option_text, "on|off"},
      {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &rest, nullptr, nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  g_autoptr(GOptionContext) context = g_option_context_new("[ADDRESS]");
  g_option_context_set_translation_domain(context, GETTEXT_PACKAGE);
  g_option_context_set_summary(context, summary_text);
  // GLib's own --help would print and end the process; ours is an option of the table.
  g_option_context_set_help_enabled(context, FALSE);
  g_option_context_add_main_entries(context, entries, GETTEXT_PACKAGE);

  std::vector<gchar*> strv;
  for (auto& argument : arguments) strv.push_back(argument.data());
  strv.push_back(nullptr);
  gchar** parsed = g_strdupv(strv.data());  // the parser removes what it reads
  g_autoptr(GError) error = nullptr;
  bool ok = g_option_context_parse_strv(context, &parsed, &error);
  g_strfreev(parsed);
  if (!ok) return Failure{std::string(error->message) + "\n" + usage_line(context)};

  if (help) {
    g_autofree gchar* text = g_option_context_get_help(context, TRUE, nullptr);
    return StartAction{ShowHelp{text}};
  }
  if (version) return StartAction{ShowVersion{}};
  if (remove_profile) {
    if (auto valid = check_profile_name(remove_profile); !valid) return Failure{valid.failure()};
    return StartAction{RemoveProfile{remove_profile}};
  }
  if (autostart) {
    std::string_view value = autostart;
    if (value != "on" && value != "off")
      return Failure{printf_text(_("--autostart takes on or off, not \"%s\""), autostart)};
    return StartAction{SetStartAtLogin{value == "on"}};
  }
  RunApp run;
  run.hidden = hidden;
  if (profile) {
    if (auto valid = check_profile_name(profile); !valid) return Failure{valid.failure()};
    run.profile = profile;
  }
  guint count = rest ? g_strv_length(rest) : 0;
  if (count > 1) return Failure{_(one_address_text)};
  if (count == 1) {
    auto place = place_of_address(rest[0], rules);
    if (!place) return Failure{place.failure()};
    if (place.value() == AddressPlace::Other) return StartAction{OpenOutside{rest[0]}};
    run.address = rest[0];
  }
  return StartAction{std::move(run)};
}

}  // namespace zorvane
