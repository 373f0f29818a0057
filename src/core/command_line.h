#pragma once
// The program's command line: `<program> [OPTIONS] [ADDRESS]`. The options are described in
// one table (command_line.cpp) and read with GLib's option parser, by the start itself (help,
// version, profile removal, refusals) and by the running instance for every start that hands
// over to it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/settings.h"
#include "util/outcome.h"

namespace zorvane {

// What an address on the command line is, by the remote access rule's domain.
enum class AddressPlace {
  Site,   // an http or https address whose host is the wrapped site's: the app's main window opens it
  Other,  // any other http or https address with a host: the desktop's default handler opens it
};

// The address's place, or a refusal (one line, for standard error) for anything else: another
// scheme, a relative path, a file, text that is no absolute address.
Outcome<AddressPlace> place_of_address(std::string_view address, std::span<const RemoteAccessRule> rules);

// What one start asks for.
struct ShowHelp {
  std::string text;
};
struct ShowVersion {};
struct RemoveProfile {
  std::string name;
};
struct OpenOutside {
  std::string address;  // another host's web address, for the default handler
};
struct SetStartAtLogin {
  bool on;  // --autostart=on|off: start at login turned on or off, and nothing else
};
struct RunApp {
  std::string profile;                 // empty: the default profile
  std::optional<std::string> address;  // an address of the site, for the main window
  bool hidden = false;                 // --hidden: the window starts in the tray, or minimised
};
using StartAction = std::variant<ShowHelp, ShowVersion, RemoveProfile, OpenOutside, SetStartAtLogin, RunApp>;

// Reads `arguments` (the program's name first). A refusal (exit status 2, before anything is
// written) carries the lines for standard error: an unknown option or a missing value with the
// help's usage line, a bad profile name, an --autostart value other than on or off, more than
// one address, an address place_of_address refuses.
Outcome<StartAction> read_command_line(std::vector<std::string> arguments, std::span<const RemoteAccessRule> rules);

}  // namespace zorvane
