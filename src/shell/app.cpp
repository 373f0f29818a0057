#define G_LOG_DOMAIN "zorvane-app"

#include <glib-unix.h>

#include <csignal>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/start_options.h"
#include "core/start_page.h"
#include "core/startup_trace.h"
#include "core/user_dirs.h"
#include "shell/internal.h"

namespace zorvane::shell {
namespace {

// One web context for the program, with persistent website data named after the identifier:
// cookies (SQLite), local storage and IndexedDB under the XDG data folder, caches under the
// XDG cache folder, so a signed-in user stays signed in after a restart.
GRef<WebKitWebContext> make_web_context(const Settings& settings) {
  auto env = process_environment();
  auto data = data_home(env);
  auto cache = cache_home(env);
  std::string data_dir = data ? (*data / settings.identifier).string() : std::string();
  std::string cache_dir = cache ? (*cache / settings.identifier).string() : std::string();
  auto manager = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data ? data_dir.c_str() : nullptr,
      "base-cache-directory", cache ? cache_dir.c_str() : nullptr, nullptr));
  auto context = GRef<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (data) {
    std::string cookies = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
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
  std::optional<int> ended_by_option;  // a start option ended the start with this status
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
    if (state.builder.window_state) window_state_on_init(state);
    running.started = true;
    trace_startup("engine set up");
  } catch (const std::exception& error) {
    fail_start(running, application, error.what());
  }
}

// The start options come first: --autostart=on|off ends the start; then the application is
// registered, and a start with --hidden while the app runs leaves the running one as it is.
gint on_handle_local_options(GApplication* application, GVariantDict* options, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  if (int status = take_start_options(options, *running.state); status >= 0) {
    running.ended_by_option = status;
    return status;
  }
  if (auto registered = register_instance(application); !registered) {
    running.failure = registered.failure();
    return 1;
  }
  if (running.state->start_hidden && g_application_get_is_remote(application)) return 0;
  return -1;
}

// The first activation runs the setup step; each later one (another start of the program
// handing over to this one) brings the main window to the user.
void on_activate(GApplication*, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  if (!running.started) return;
  try {
    AppHandle app{running.state};
    if (!running.set_up) {
      running.set_up = true;
      if (app.state->builder.setup) app.state->builder.setup(app);
    } else {
      present_main_window(*app.state);
    }
  } catch (const std::exception& error) {
    g_warning("activation failed: %s", error.what());
  }
}

// The exit path, for the Quit item, the shortcut and the quit signals alike.
void on_shutdown(GApplication*, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  if (!running.started) return;
  withdraw_all_notifications(*running.state);
  try {
    if (running.state->builder.window_state) window_state_on_exit(*running.state);
  } catch (const std::exception& error) {
    g_warning("the window state was not saved: %s", error.what());
  }
}

}  // namespace

Outcome<int> run(Builder builder, Settings settings) {
  set_program_identity(settings);
  if (!gtk_init_check(nullptr, nullptr)) {
    return Failure{"cannot open a display: no graphical session is available (is DISPLAY set?)"};
  }
  trace_startup("toolkit");
  if (!g_application_id_is_valid(settings.application_id.c_str())) {
    return Failure{"\"" + settings.application_id + "\" is not a valid application id"};
  }
  auto application = GRef<GtkApplication>::adopt(
      gtk_application_new(settings.application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));

  Running running;
  running.state = main_thread_shared(new AppState, std::this_thread::get_id());
  running.state->settings = std::move(settings);
  running.state->builder = std::move(builder);
  running.state->application = application.get();
  g_signal_connect(application.get(), "startup", G_CALLBACK(guarded<on_startup>), &running);
  g_signal_connect(application.get(), "activate", G_CALLBACK(guarded<on_activate>), &running);
  g_signal_connect(application.get(), "shutdown", G_CALLBACK(guarded<on_shutdown>), &running);
  g_application_add_main_option_entries(G_APPLICATION(application.get()), start_option_entries());
  g_signal_connect(application.get(), "handle-local-options", G_CALLBACK(guarded<on_handle_local_options>), &running);

  std::vector<char*> arguments;
  for (auto& argument : running.state->builder.command_line) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  // Another instance of this app runs: the call hands the activation over to it and returns.
  int status = g_application_run(G_APPLICATION(application.get()), static_cast<int>(arguments.size() - 1),
                                 arguments.data());
  for (guint source : running.signal_sources) g_source_remove(source);
  running.state->application = nullptr;
  if (running.failure) return Failure{*running.failure};
  if (running.ended_by_option) return *running.ended_by_option;
  if (status != 0) return Failure{"the application ended with status " + std::to_string(status)};
  return 0;
}

void request_exit(const AppHandle& app) {
  if (app.state->application) g_application_quit(G_APPLICATION(app.state->application));
}

std::optional<std::filesystem::path> download_dir(const AppHandle&) {
  return shell::download_dir(process_environment());
}

}  // namespace zorvane::shell
