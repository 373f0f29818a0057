#pragma once
// Start at login: the user's XDG autostart entry for the app (never the system's), which starts
// the installed program hidden.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/desktop_entry.h"
#include "core/user_dirs.h"
#include "util/outcome.h"

namespace zorvane {

// The option the entry starts the program with.
inline constexpr std::string_view start_hidden_option = "--hidden";

// <config folder>/autostart/<application id>.desktop: the name of the installed desktop file,
// so the desktop takes it for the same app. Nothing without a configuration folder.
std::optional<std::filesystem::path> autostart_file(const EnvLookup& env, std::string_view application_id);

// The entry: the app's name and icon, `program` started with start_hidden_option.
std::string autostart_entry(std::string_view product_name, std::string_view application_id,
                            const std::filesystem::path& program);

// Writes the entry whole (the autostart folder made when missing) or removes it; removing an
// entry that is not there succeeds. The failure names the file and the reason.
Outcome<> write_autostart_entry(const std::filesystem::path& file, std::string_view entry);
Outcome<> remove_autostart_entry(const std::filesystem::path& file);

// Start at login turned on or off in one call; the failure is the one line the user sees
// ("Start at login was not turned on: cannot write ...").
Outcome<> set_start_at_login(const EnvLookup& env, bool on, std::string_view product_name,
                             std::string_view application_id, const std::filesystem::path& program);

}  // namespace zorvane
