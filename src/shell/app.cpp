#define G_LOG_DOMAIN "zorvane-app"

#include <glib-unix.h>

#include <csignal>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/profile.h"
#include "core/start_page.h"
#include "core/startup_trace.h"
#include "core/user_dirs.h"
#include "shell/activation.h"
#include "shell/app_state.h"
#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/downloads.h"
#include "shell/identity.h"
#include "shell/instance.h"
#include "shell/notifications.h"
#include "shell/permission_bar.h"
#include "shell/sandbox.h"
#include "shell/start_at_login.h"
#include "shell/tasks.h"
#include "shell/tray.h"
#include "shell/unread_badge.h"
#include "shell/user_content.h"
#include "shell/window_state.h"

namespace zorvane::shell {
namespace {

// One web context for the program, with persistent website data named after the identifier:
// cookies (SQLite), local storage and IndexedDB under the XDG data folder, caches under the
// XDG cache folder, so a signed-in user stays signed in after a restart.
GRef<WebKitWebContext> make_web_context(const Settings& settings) {
  auto env = process_environment();
  auto data = profile_data_dir(env, settings);  // each profile's own
  auto cache = profile_cache_dir(env, settings);
  std::string data_dir = data ? data->string() : std::string();
  std::string cache_dir = cache ? cache->string() : std::string();
  auto manager = GRef<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", data ? data_dir.c_str() : nullptr, "base-cache-directory",
                                      cache ? cache_dir.c_str() : nullptr, nullptr));
  auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (data) {
    std::string cookies = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()), cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  return context;
}

// The system's quit request: the handler only asks the application to quit, and the exit
// path runs on the main thread after it.
gboolean on_quit_signal(gpointer data) {
  g_application_quit(G_APPLICATION(data));
  return G_SOURCE_CONTINUE;
}

// What the application's signal handlers share with run().
struct Running {
  std::shared_ptr<AppState> state;
  std::optional<std::string> failure;  // start-up failed: run() reports it
  bool started = false;                // start-up completed: the exit path runs at shutdown
  bool set_up = false;                 // the setup step ran: a later activation presents
  std::vector<guint> signal_sources;
};

void fail_start(Running& running, GApplication* application, std::string message) {
  running.failure = std::move(message);
  g_application_quit(application);
}

// The primary instance's start-up, before its first activation.
void on_startup(GApplication* application, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  try {
    AppState& state = *running.state;
    AppHandle app{running.state};
    trace_startup("registered");
    set_default_window_icon(state.settings.icon_png);
    state.context = make_web_context(state.settings);
    trace_startup("web context");
    if (auto host = start_host_to_resolve(state.builder.start_page)) {
      webkit_web_context_prefetch_dns(state.context.get(), host->c_str());
    }
    load_site_permissions(state);
    start_user_content(state);
    auto bridge = load_bridge_extension(state.context.get(), state.settings.application_id);
    if (!bridge) return fail_start(running, application, bridge.failure());
    confine_page_processes(state.context.get(), bridge.value());
    register_asset_scheme(state.context.get(), state.settings);
    connect_web_downloads(app);
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      running.signal_sources.push_back(g_unix_signal_add(signal_number, guarded<on_quit_signal>, application));
    }
    install_quit_shortcut(app);
    start_notifications(state);
    start_unread_count(state);
    watch_start_at_login(state);
    if (state.builder.tray) start_tray(state);
    // Closing the window minimises it or hides it to the tray: the application lives until it
    // is asked to quit.
    g_application_hold(application);
    window_state_on_init(state);
    running.started = true;
    trace_startup("engine set up");
  } catch (const std::exception& error) {
    fail_start(running, application, error.what());
  }
}

// The first start runs the setup step; each later one (another start of the program handing
// over to this one) brings the main window to the user, and to the address it asks for.
void follow_start(Running& running, StartRequest request) {
  if (!running.started) return;
  try {
    AppHandle app{running.state};
    if (!running.set_up) {
      running.set_up = true;
      app.state->start_hidden = request.hidden;
      if (app.state->builder.setup) app.state->builder.setup(app, std::move(request));
    } else if (!request.hidden) {  // a hidden start leaves the running window as it is
      follow_in_main_window(*app.state, request);
    }
  } catch (const std::exception& error) {
    g_warning("activation failed: %s", error.what());
  }
}

void on_activate(GApplication*, gpointer data) {
  follow_start(*static_cast<Running*>(data), StartRequest{});
}

// A start's command line, this instance's own or one handed over; its answer is that start's
// exit status.
int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  StartRequest request;
  if (const auto& read = running.state->builder.on_command_line) {
    int count = 0;
    g_auto(GStrv) argv = g_application_command_line_get_arguments(command_line, &count);
    auto read_request = read(std::vector<std::string>(argv, argv + count));
    if (!read_request) {
      g_application_command_line_printerr(command_line, "%s\n", read_request.failure().c_str());
      return 2;
    }
    request = std::move(read_request).value();
  }
  follow_start(running, std::move(request));
  return 0;
}

// The exit path, for the Quit item, the shortcut and the quit signals alike.
void on_shutdown(GApplication* application, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  leave_instance_name(application);
  if (!running.started) return;
  withdraw_all_notifications(*running.state);
  try {
    window_state_on_exit(*running.state);
  } catch (const std::exception& error) {
    g_warning("the window state was not saved: %s", error.what());
  }
}

}  // namespace

Outcome<int> run(Builder builder, Settings settings, std::vector<std::string> arguments) {
  set_program_identity(settings);
  if (!gtk_init_check(nullptr, nullptr)) {
    return Failure{"cannot open a display: no graphical session is available (is DISPLAY set?)"};
  }
  trace_startup("toolkit");
  // One instance per profile: each has an application id of its own.
  std::string application_id = profile_application_id(settings);
  if (!g_application_id_is_valid(application_id.c_str())) {
    return Failure{"\"" + application_id + "\" is not a valid application id"};
  }
  auto application =
      GRef<GtkApplication>::adopt(new_application(application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));

  Running running;
  running.state = main_thread_shared(new AppState, std::this_thread::get_id());
  running.state->settings = std::move(settings);
  running.state->builder = std::move(builder);
  running.state->application = application.get();
  g_signal_connect(application.get(), "startup", G_CALLBACK(guarded<on_startup>), &running);
  g_signal_connect(application.get(), "activate", G_CALLBACK(guarded<on_activate>), &running);
  g_signal_connect(application.get(), "command-line", G_CALLBACK(guarded<on_command_line>), &running);
  g_signal_connect(application.get(), "shutdown", G_CALLBACK(guarded<on_shutdown>), &running);

  if (auto registered = register_instance(G_APPLICATION(application.get())); !registered) {
    return Failure{registered.failure()};
  }
  // Another instance of this app runs: the call hands the command line over to it and returns.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(application.get()), static_cast<int>(arguments.size()), argv.data());
  for (guint source : running.signal_sources) g_source_remove(source);
  running.state->application = nullptr;
  if (running.failure) return Failure{*running.failure};
  return status;
}

void request_exit(const AppHandle& app) {
  if (app.state->application) g_application_quit(G_APPLICATION(app.state->application));
}

std::optional<std::filesystem::path> download_dir(const AppHandle&) {
  return zorvane::download_dir(process_environment());
}

}  // namespace zorvane::shell
