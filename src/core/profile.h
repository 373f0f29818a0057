#pragma once
// Profiles: the same app run for several accounts. Each named profile has folders of its own
// beside the default profile's (configuration, website data, cache), an application id of its
// own (so one instance per profile), its name in window titles and the desktop's lists, and a
// launcher entry in the user's applications folder. The default profile is the empty name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/user_dirs.h"
#include "shell/settings.h"
#include "util/outcome.h"

namespace zorvane {

// 1 to 32 letters (a-z, A-Z), digits, "-" or "_"; the refusal is one line for standard error.
Outcome<> check_profile_name(std::string_view name);

// The name of the profile's folders under the configuration, data and cache folders: the
// identifier, or "<identifier>.profile_<NAME>".
std::string profile_folder_name(const shell::Settings& settings);

// The profile's application id (its bus name and desktop id): the application id, or
// "<application id>.profile_<NAME>", which is a valid id whenever the application id is.
std::string profile_application_id(const shell::Settings& settings);

// The application's name as the desktop shows it: "<product>", or "<product> (<NAME>)".
std::string profile_display_name(const shell::Settings& settings);

// A window title with the profile's name after the page's: "<title> — <NAME>".
std::string profile_window_title(std::string title, std::string_view profile);

// The profile's own folders: configuration (window state, the user's own files), website data
// (cookies, storage, permissions) and cache. None without a home folder.
std::optional<std::filesystem::path> profile_config_dir(const EnvLookup& env, const shell::Settings& settings);
std::optional<std::filesystem::path> profile_data_dir(const EnvLookup& env, const shell::Settings& settings);
std::optional<std::filesystem::path> profile_cache_dir(const EnvLookup& env, const shell::Settings& settings);

// The cache folder every profile shares, the default profile's: for what depends on the app
// alone and not on an account, such as the compiled content blockers, so a new profile does
// not compile them again.
std::optional<std::filesystem::path> app_cache_dir(const EnvLookup& env, const shell::Settings& settings);

// The named profile's launcher entry: <data home>/applications/<profile application id>.desktop.
std::optional<std::filesystem::path> profile_launcher_file(const EnvLookup& env, const shell::Settings& settings);

// The launcher entry's text: the profile's display name, the application's icon, and an Exec
// line that starts `program` (a full path) with the profile and the launcher's address.
std::string profile_launcher_entry(const shell::Settings& settings, std::string_view program);

// At the first start of a named profile (its configuration folder does not exist yet): makes
// that folder and writes the launcher entry. Does nothing for the default profile or a profile
// that has started before.
Outcome<> add_launcher_of_new_profile(const EnvLookup& env, const shell::Settings& settings, std::string_view program);

// Removes the named profile's launcher entry and folders. Fails when there is nothing of it, or
// when a part cannot be removed (what could be removed is gone).
Outcome<> remove_profile_files(const EnvLookup& env, const shell::Settings& settings);

}  // namespace zorvane
