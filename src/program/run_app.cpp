// Runs the program's start. run_app reads the command line against the embedded shell settings. It
// then either performs a one-shot action (help, version, removing a profile, the autostart entry,
// opening an address outside) and returns that action's status, or hands over to run_profile.
// run_profile loads the embedded configuration and fills a shell::Builder with the menu, tray,
// start page, command and download handlers, a reader for the command lines of later starts, and a
// setup step that builds and shows the main window. It then runs the shell and returns its status.
// The command and download handlers share one SavedDownloads.
#define G_LOG_DOMAIN "zorvane-app"

#include "program/run_app.h"

#include <glib.h>

#include "core/autostart.h"
#include "core/command_line.h"
#include "core/data_dir.h"
#include "core/profile.h"
#include "program/embedded.h"
#include "program/invoke_handler.h"
#include "core/kova_config.h"
#include "core/menu.h"
#include "program/get_window.h"
#include "program/window_events.h"
#include "core/startup_trace.h"
#include "core/translations.h"
#include "core/version.h"
#include "shell/shell.h"
#include "util/fatal.h"
#include "util/i18n.h"

namespace zorvane {
namespace {

// `--remove-profile NAME`: never while that profile runs, which would keep using its files.
int remove_profile(shell::Settings settings, std::string name) {
  settings.profile = std::move(name);
  auto running = shell::instance_running(settings);
  // Only a confirmed running instance refuses the removal with status 1.
  if (running && running.value()) {
    g_printerr(_("The profile \"%s\" is running: quit it first, then remove it.\n"), settings.profile.c_str());
    return 1;
  }
  // If the check itself fails, the removal goes ahead after a printed notice.
  if (!running) g_printerr(_("Cannot tell whether the profile runs (%s); removing it.\n"), running.failure().c_str());
  auto removed = remove_profile_files(process_environment(), settings);
  if (!removed) {
    g_printerr("%s\n", removed.failure().c_str());
    return 1;
  }
  g_print(_("Removed the profile \"%s\".\n"), settings.profile.c_str());
  return 0;
}

// The first start of a new profile adds its launcher entry, off the main thread.
void add_profile_launcher(const shell::Settings& settings) {
  // An empty profile name means the default profile, which gets no launcher entry here.
  if (settings.profile.empty()) return;
  // The program's own path is read from the /proc/self/exe link, and a failure skips the entry
  // with a warning.
  g_autofree gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (program == nullptr) return g_warning("the program's own path is unknown: no launcher entry for the profile");
  // The task captures a copy of the settings and the path as a std::string, because the g_autofree
  // buffer is freed when this function returns.
  auto spawned = shell::spawn_task([settings, path = std::string(program)] {
    auto added = add_launcher_of_new_profile(process_environment(), settings, path);
    if (!added) g_warning("the profile's launcher entry was not written: %s", added.failure().c_str());
  });
  if (!spawned) g_warning("the profile's launcher entry was not written: %s", spawned.failure().c_str());
}

// `--autostart=on|off`: the user's autostart entry written or removed, and nothing else.
int set_start_at_login(const shell::Settings& settings, bool on) {
  g_autofree gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (program == nullptr) {
    g_printerr("%s\n", _("cannot find where the program is installed"));
    return 1;
  }
  // The qualified name calls the core function, not this file's own set_start_at_login.
  auto done =
      zorvane::set_start_at_login(process_environment(), on, settings.product_name, settings.application_id, program);
  if (!done) {
    g_printerr("%s\n", done.failure().c_str());
    return 1;
  }
  return 0;
}

int run_profile(RunApp start, shell::Settings settings, std::vector<std::string> arguments) {
  // get_kova_config stops the program itself when the embedded documents do not load.
  auto [config, shell_settings] = get_kova_config();
  shell::Menu menu = build_menu();
  auto data_dir = get_data_dir(std::move(shell_settings));
  trace_startup("settings");
  // The profile chosen on this command line replaces the compiled one before the shell starts.
  settings.profile = std::move(start.profile);

  shell::Builder builder;
  // The menu and its handler are installed only when the configuration currently enables the menu.
  if (config.menu.current()) {
    builder.menu = std::move(menu);
    builder.on_menu_event = menu_event_handle;
  }
  builder.tray = config.system_tray.current();
  // An address given on the command line takes precedence over the first window's url. With no
  // window entries, no start page is set.
  if (!config.windows.empty()) builder.start_page = start.address.value_or(config.windows.front().url);
  auto saved_downloads = std::make_shared<SavedDownloads>();
  builder.on_command = [saved_downloads](shell::AppHandle app, shell::CommandCall call) {
    invoke_handler(std::move(app), std::move(call), saved_downloads);
  };
  builder.on_web_download = web_download_handler(saved_downloads);
  // This reader handles command lines handed over by later starts. Each one is read with the same
  // remote access rules as this start.
  builder.on_command_line =
      [rules = settings.remote_access](std::vector<std::string> arguments) -> Outcome<shell::StartRequest> {
    auto read = read_command_line(std::move(arguments), rules);
    if (!read) return Failure{read.failure()};
    // This start read its command line itself before handing it over: only a run is left.
    auto* run = std::get_if<RunApp>(&read.value());
    // Help, version and the other one-shot actions are answered by the start that reads them, so a
    // handed-over line carrying one of them is refused.
    if (run == nullptr) return Failure{_("this start asks nothing of the running app")};
    return shell::StartRequest{.address = std::move(run->address), .hidden = run->hidden};
  };
  // The setup step runs once, when the shell follows its first start. It owns the configuration
  // and the data folder that the window is built from.
  builder.setup = [config = std::move(config), data_dir = std::move(data_dir), settings](
                      shell::AppHandle app, shell::StartRequest request) mutable {
    remove_stale_downloads(app);
    add_profile_launcher(settings);
    // A start address replaces the first window's url before the window is built.
    if (request.address && !config.windows.empty()) config.windows.front().url = std::move(*request.address);
    shell::WindowRef window = get_window(app, std::move(config), std::move(data_dir));
    if (!shell::show_at_start(window)) fatal_without_text();
    trace_startup("window shown");
  };
  builder.on_window_event = window_event_handle;

  // A version that does not parse stops the program before the shell runs.
  if (auto version = parse_version(settings.version); !version) fatal(version.failure());
  auto ran = shell::run(std::move(builder), std::move(settings), std::move(arguments));
  if (!ran) fatal("Failed to run application: " + ran.failure());
  return ran.value();
}

}  // namespace

// Exit statuses: 2 for an unreadable command line, 0 for help and version, and the action's own
// status for the other one-shot actions.
int run_app(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  shell::Settings settings = embedded::compiled_shell_settings();
  // Translations are set up before anything is printed, so the messages and the help text below
  // can be translated.
  use_translations(settings.application_id);
  // Read before anything is written or shown: a refusal leaves no trace.
  auto action = read_command_line(arguments, settings.remote_access);
  if (!action) {
    g_printerr("%s\n", action.failure().c_str());
    return 2;
  }
  if (auto* help = std::get_if<ShowHelp>(&action.value())) {
    g_print("%s", help->text.c_str());
    return 0;
  }
  if (std::holds_alternative<ShowVersion>(action.value())) {
    g_print("%s %s\n", settings.product_name.c_str(), settings.version.c_str());
    return 0;
  }
  if (auto* remove = std::get_if<RemoveProfile>(&action.value())) return remove_profile(settings, remove->name);
  if (auto* login = std::get_if<SetStartAtLogin>(&action.value())) return set_start_at_login(settings, login->on);
  if (auto* outside = std::get_if<OpenOutside>(&action.value())) {
    auto opened = shell::open_outside(outside->address);
    if (!opened) g_printerr("%s\n", opened.failure().c_str());
    return opened ? 0 : 1;
  }
  // std::get<RunApp> throws std::bad_variant_access for any alternative not handled above.
  return run_profile(std::get<RunApp>(std::move(action).value()), std::move(settings), std::move(arguments));
}

}  // namespace zorvane
