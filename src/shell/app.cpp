#include <glib-unix.h>

#include <csignal>

#include "shell/core/user_dirs.h"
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

// The system's quit request: the handler only asks the loop to quit, and the exit path runs
// on the main thread after it.
gboolean on_quit_signal(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_CONTINUE;
}

}  // namespace

Outcome<> run(Builder builder, Settings settings) {
  set_program_identity(settings);
  if (!gtk_init_check(nullptr, nullptr)) {
    return Failure{"cannot open a display: no graphical session is available (is DISPLAY set?)"};
  }
  set_default_window_icon(settings.icon_png);

  auto state = std::make_shared<AppState>();
  state->settings = std::move(settings);
  state->builder = std::move(builder);
  state->context = make_web_context(state->settings);
  enable_spell_checking(state->context.get());
  if (auto bridge = load_bridge_extension(state->context.get()); !bridge) return bridge;
  register_asset_scheme(state->context.get(), state->settings);
  AppHandle app{state};
  connect_web_downloads(app);

  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  state->loop = loop;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal_number, on_quit_signal, loop);

  if (state->builder.window_state) window_state_on_init(*state);
  if (state->builder.setup) state->builder.setup(app);
  g_main_loop_run(loop);
  state->loop = nullptr;
  // The exit path, for the Quit item and the quit signals alike.
  if (state->builder.window_state) window_state_on_exit(*state);
  return {};
}

void request_exit(const AppHandle& app) {
  if (app.state->loop) g_main_loop_quit(app.state->loop);
}

std::optional<std::filesystem::path> download_dir(const AppHandle&) {
  return shell::download_dir(process_environment());
}

}  // namespace zorvane::shell
