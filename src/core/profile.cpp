/*
 * Derives a profile's names, folders and launcher entry from the shell settings, and creates or
 * removes them on disk. With an empty profile name, the identifier, application id and product
 * name pass through unchanged; a named profile appends ".profile_<name>" to the identifier and
 * application id. The folder functions join the profile's folder name onto the configuration, data
 * or cache base, and give nothing when that base is absent. The launcher is written only by the
 * start whose mkdir creates the configuration folder, and removal deletes the launcher and the
 * three folders, gathering every part's error before failing.
 */
#include "core/profile.h"

#include "core/desktop_entry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/i18n.h"
#include "util/small_file.h"

namespace zorvane {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t longest_profile_name = 32;
constexpr std::string_view profile_suffix = ".profile_";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Nothing when the base folder is unknown, else the base joined with the folder name, e.g.
// "<identifier>.profile_work".
std::optional<fs::path> folder_under(const std::optional<fs::path>& base, const shell::Settings& settings) {
  if (!base) return std::nullopt;
  return *base / profile_folder_name(settings);
}

}  // namespace

Outcome<> check_profile_name(std::string_view name) {
  // Starts false for an empty or over-long name, and the loop can only keep it false: "work_2"
  // passes, "a.b" fails on the dot.
  bool valid = !name.empty() && name.size() <= longest_profile_name;
  for (char c : name) valid = valid && is_name_char(c);
  if (valid) return {};
  return Failure{printf_text(_("\"%s\" is not a profile name: use 1 to 32 letters, digits, \"-\" or \"_\""),
                             std::string(name).c_str())};
}

std::string profile_folder_name(const shell::Settings& settings) {
  if (settings.profile.empty()) return settings.identifier;
  return settings.identifier + std::string(profile_suffix) + settings.profile;
}

std::string profile_application_id(const shell::Settings& settings) {
  if (settings.profile.empty()) return settings.application_id;
  // The suffix starts with a letter and holds only letters, digits, "_" and "-": an element
  // of a bus name.
  return settings.application_id + std::string(profile_suffix) + settings.profile;
}

std::string profile_display_name(const shell::Settings& settings) {
  if (settings.profile.empty()) return settings.product_name;
  return settings.product_name + " (" + settings.profile + ")";
}

std::string profile_window_title(std::string title, std::string_view profile) {
  if (profile.empty()) return title;
  // The separator is a space, an em dash and a space.
  return title + " \u2014 " + std::string(profile);
}

std::optional<fs::path> profile_config_dir(const EnvLookup& env, const shell::Settings& settings) {
  return folder_under(config_dir(env), settings);
}

std::optional<fs::path> profile_data_dir(const EnvLookup& env, const shell::Settings& settings) {
  return folder_under(data_home(env), settings);
}

std::optional<fs::path> profile_cache_dir(const EnvLookup& env, const shell::Settings& settings) {
  return folder_under(cache_home(env), settings);
}

std::optional<fs::path> app_cache_dir(const EnvLookup& env, const shell::Settings& settings) {
  auto base = cache_home(env);
  if (!base) return std::nullopt;
  // Joins the plain identifier, not the profile's folder name, so every profile lands on the
  // default profile's cache folder.
  return *base / settings.identifier;
}

std::optional<fs::path> profile_launcher_file(const EnvLookup& env, const shell::Settings& settings) {
  auto data = data_home(env);
  if (!data) return std::nullopt;
  return *data / "applications" / (profile_application_id(settings) + ".desktop");
}

std::string profile_launcher_entry(const shell::Settings& settings, std::string_view program) {
  // Program and profile each go through desktop_exec_argument, and %u takes the address the
  // launcher is opened with.
  std::string exec = desktop_exec_argument(program) + " --profile " + desktop_exec_argument(settings.profile) + " %u";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         desktop_entry_value(profile_display_name(settings)) +
         "\n"
         "Exec=" +
         exec +
         "\n"
         "Icon=" +
         settings.application_id +
         "\n"
         "Terminal=false\n"
         "Categories=Network;\n"
         "StartupNotify=true\n";
}

Outcome<> add_launcher_of_new_profile(const EnvLookup& env, const shell::Settings& settings, std::string_view program) {
  if (settings.profile.empty()) return {};
  auto config = profile_config_dir(env, settings);
  auto launcher = profile_launcher_file(env, settings);
  if (!config || !launcher) return Failure{"no home folder: the profile's launcher entry was not written"};
  std::error_code error;
  // Only the parents are made here, and the error is ignored: if this fails, mkdir below reports
  // it.
  fs::create_directories(config->parent_path(), error);
  // Made here, once: whoever makes the folder is the profile's first start.
  if (mkdir(config->c_str(), 0700) != 0) {
    // An earlier start made the folder, so this one succeeds without writing the launcher.
    if (errno == EEXIST) return {};
    return Failure{"cannot make " + config->string() + ": " + std::strerror(errno)};
  }
  return replace_file(*launcher, profile_launcher_entry(settings, program), 0644);
}

Outcome<> remove_profile_files(const EnvLookup& env, const shell::Settings& settings) {
  std::optional<fs::path> parts[] = {profile_launcher_file(env, settings), profile_config_dir(env, settings),
                                     profile_data_dir(env, settings), profile_cache_dir(env, settings)};
  bool found = false;
  std::string failures;
  for (const auto& part : parts) {
    std::error_code error;
    // symlink_status sees a dangling link as present; a part whose status cannot be read counts as
    // absent.
    if (!part || !fs::exists(fs::symlink_status(*part, error))) continue;
    found = true;
    // A symbolic link is removed itself, never followed.
    fs::remove_all(*part, error);
    // Each failed part adds "<path>: <message>", joined with "; ".
    if (error) failures += (failures.empty() ? "" : "; ") + part->string() + ": " + error.message();
  }
  // Only when none of the four parts existed.
  if (!found) return Failure{printf_text(_("there is no profile \"%s\""), settings.profile.c_str())};
  if (!failures.empty()) {
    return Failure{
        printf_text(_("the profile \"%s\" was not fully removed: %s"), settings.profile.c_str(), failures.c_str())};
  }
  return {};
}

}  // namespace zorvane
