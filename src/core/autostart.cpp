/*
 * Builds, writes and removes the user's autostart desktop entry. set_start_at_login joins the
 * steps: autostart_file finds the path under the configuration folder, autostart_entry composes
 * the text, and write_autostart_entry or remove_autostart_entry makes the change. Any failure
 * becomes one translated sentence.
 */
#include "core/autostart.h"

#include "core/desktop_entry.h"

#include <cerrno>
#include <cstdio>

#include "util/os_error.h"
#include "util/small_file.h"
#include "util/i18n.h"

namespace zorvane {
std::optional<std::filesystem::path> autostart_file(const EnvLookup& env, std::string_view application_id) {
  auto config = config_dir(env);
  if (!config) return std::nullopt;
  return *config / "autostart" / (std::string(application_id) + ".desktop");
}

std::string autostart_entry(std::string_view product_name, std::string_view application_id,
                            const std::filesystem::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         desktop_entry_value(product_name) +
         "\n"
         "Icon=" +
         desktop_entry_value(application_id) +
         "\n"
         "Exec=" +
         desktop_exec_argument(program.string()) + " " + std::string(start_hidden_option) +
         "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

Outcome<> write_autostart_entry(const std::filesystem::path& file, std::string_view entry) {
  if (auto written = replace_file(file, entry, 0644); !written) {
    return Failure{"cannot write " + file.string() + ": " + written.failure()};
  }
  return {};
}

Outcome<> remove_autostart_entry(const std::filesystem::path& file) {
  // A missing file counts as success, so turning the option off twice gives no error.
  if (std::remove(file.c_str()) != 0 && errno != ENOENT) {
    return Failure{"cannot remove " + file.string() + ": " + os_error_text(errno)};
  }
  return {};
}

Outcome<> set_start_at_login(const EnvLookup& env, bool on, std::string_view product_name,
                             std::string_view application_id, const std::filesystem::path& program) {
  auto file = autostart_file(env, application_id);
  // Without a configuration folder the reason is "no home folder", and nothing is written or
  // removed.
  auto done = !file ? Outcome<>(Failure{_("no home folder")})
              : on  ? write_autostart_entry(*file, autostart_entry(product_name, application_id, program))
                    : remove_autostart_entry(*file);
  if (done) return done;
  const char* what = on ? _("Start at login was not turned on: %s") : _("Start at login was not turned off: %s");
  return Failure{printf_text(what, done.failure().c_str())};
}

}  // namespace zorvane
