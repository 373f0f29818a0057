// Start at login from the tray's menu: the autostart entry's state, read without blocking when
// the application starts and whenever the file changes (--autostart from the command line, the
// user's own hand), and turned over on a worker. A failure is one line in the log; the menu
// shows the state the file is really in.

#define G_LOG_DOMAIN "zorvane-tray"

#include "core/autostart.h"
#include "shell/app_state.h"
#include "shell/start_at_login.h"
#include "shell/tray.h"

namespace zorvane::shell {

// Start-at-login state, held through app.start_at_login and shared by the functions below. file is
// empty when autostart_file gives no path, and then nothing is read or watched. enabled stays
// empty until the first read answers, and the tray shows that as an unknown state.
struct StartAtLogin {
  std::optional<std::filesystem::path> file;
  std::optional<bool> enabled;  // as last read; unknown until then
  bool changing = false;        // a write or removal is under way
  GRef<GFileMonitor> monitor;
};

namespace {

// Takes back the weak pointer that read_state allocated, so it is freed on every return. An ended
// application or a missing state drops the answer. Not found is the normal case for an absent
// entry and is not logged. Any failure counts as off, and only a regular file counts as on, so a
// directory at that path reads as off. The tray's menu is refreshed afterwards.
void on_state_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::weak_ptr<AppState>> weak(static_cast<std::weak_ptr<AppState>*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInfo) info = g_file_query_info_finish(G_FILE(source), result, &error);
  auto app = weak->lock();
  if (!app || !app->start_at_login) return;
  if (error && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
    g_debug("the autostart entry was not read: %s", error->message);
  }
  app->start_at_login->enabled = info != nullptr && g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR;
  tray_start_at_login_changed(*app);
}

// Queries only the file type, without blocking. The callback gets a weak pointer so it can notice
// an application that ended in the meantime.
void read_state(AppState& app) {
  if (!app.start_at_login->file) return;
  g_autoptr(GFile) file = g_file_new_for_path(app.start_at_login->file->c_str());
  g_file_query_info_async(file, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, nullptr,
                          guarded<on_state_read>, new std::weak_ptr<AppState>(app.weak_from_this()));
}

// Every monitor event (creation, deletion or edit) leads to a fresh read rather than to a state
// inferred from the event kind.
void on_file_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
  read_state(*static_cast<AppState*>(data));
}

// Data for one toggle. The settings strings are copied so the worker reads nothing from AppState.
// failure is written on the worker and read in on_changed once the task has completed.
struct Change {
  std::weak_ptr<AppState> app;
  bool on;
  std::string product_name;
  std::string application_id;
  std::string failure;
};

// Runs on a GTask worker thread. Its boolean result is never read; on_changed looks only at
// failure.
void change_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto& change = *static_cast<Change*>(data);
  auto done = set_start_at_login_now(change.on, change.product_name, change.application_id);
  if (!done) change.failure = done.failure();
  g_task_return_boolean(task, done.ok());
}

// Runs when the task completes. It clears changing before rereading, so the menu leaves its busy
// state. It then reads the file rather than assuming the write worked, which keeps the menu true
// to the file even after a failure. Change is freed with the task through its data destroy notify.
void on_changed(GObject*, GAsyncResult* result, gpointer) {
  auto& change = *static_cast<Change*>(g_task_get_task_data(G_TASK(result)));
  auto app = change.app.lock();
  if (!app) return;
  app->start_at_login->changing = false;
  if (!change.failure.empty()) g_warning("%s", change.failure.c_str());
  read_state(*app);
}

}  // namespace

Outcome<> set_start_at_login_now(bool on, std::string_view product_name, std::string_view application_id) {
  // The link to the running binary, so the entry starts this very program; null means the link
  // could not be read.
  g_autofree gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (program == nullptr) return Failure{"cannot find where the program is installed"};
  return set_start_at_login(process_environment(), on, product_name, application_id, program);
}

// Must run before start_at_login_state or toggle_start_at_login, which dereference
// app.start_at_login. A monitor that cannot be made is only logged; the state is still read once.
void watch_start_at_login(AppState& app) {
  app.start_at_login = std::make_shared<StartAtLogin>();
  StartAtLogin& state = *app.start_at_login;
  state.file = autostart_file(process_environment(), app.settings.application_id);
  if (!state.file) return;
  g_autoptr(GFile) file = g_file_new_for_path(state.file->c_str());
  g_autoptr(GError) error = nullptr;
  state.monitor = GRef<GFileMonitor>::adopt(g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, &error));
  if (state.monitor) {
    g_signal_connect(state.monitor.get(), "changed", G_CALLBACK(guarded<on_file_changed>), &app);
  } else {
    g_debug("changes of the autostart entry are not followed: %s", error->message);
  }
  read_state(app);
}

std::optional<bool> start_at_login_state(const AppState& app) {
  // Reports unknown while a change is under way, so the menu shows no state that may be about to
  // turn over.
  if (!app.start_at_login || app.start_at_login->changing) return std::nullopt;
  return app.start_at_login->enabled;
}

// Ignored while a change runs or while the state is unknown, so two quick clicks never queue two
// writes and there is always a known state to invert: enabled true sends on=false. The tray is
// told before the worker starts, so it shows the busy state at once.
void toggle_start_at_login(AppState& app) {
  StartAtLogin& state = *app.start_at_login;
  if (state.changing || !state.enabled) return;
  state.changing = true;
  tray_start_at_login_changed(app);
  auto* change =
      new Change{app.weak_from_this(), !*state.enabled, app.settings.product_name, app.settings.application_id, {}};
  GTask* task = g_task_new(nullptr, nullptr, guarded<on_changed>, nullptr);
  g_task_set_task_data(task, change, [](gpointer data) { delete static_cast<Change*>(data); });
  g_task_run_in_thread(task, guarded<change_in_worker>);
  g_object_unref(task);
}

}  // namespace zorvane::shell
