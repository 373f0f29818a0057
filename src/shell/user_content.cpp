#define G_LOG_DOMAIN "zorvane-user-content"

// The wrapped site's injected files and the user's user.css / user.js, applied through each
// window's content manager with the wrapped site's URL patterns as the allow list, and the
// content blockers, compiled once into the filter store of the cache folder.
//
// A window's first page waits until the user files have been read and the content blockers
// are in place, so no page of a cold start loads unblocked; the wait ends after
// content_wait_limit whatever happens (the blockers are then added when ready, for the later
// requests), so a slow compile never keeps the window blank for long. A wait that lasts longer
// than a moment (a first start compiling a large list) says so over the page, so the window
// does not look stuck.

#include <brotli/decode.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/startup_trace.h"
#include "core/profile.h"
#include "core/user_content.h"
#include "shell/app_state.h"
#include "shell/tasks.h"
#include "shell/user_content.h"
#include "util/i18n.h"

namespace zorvane::shell {

namespace {

constexpr guint content_wait_limit_ms = 15000;
constexpr guint wait_notice_delay_ms = 1000;  // shorter waits pass unnoticed
constexpr guint reread_delay_ms = 100;        // a burst of events from one save is read once

struct SheetFree {
  void operator()(WebKitUserStyleSheet* sheet) const { webkit_user_style_sheet_unref(sheet); }
};
struct ScriptFree {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
struct FilterFree {
  void operator()(WebKitUserContentFilter* filter) const { webkit_user_content_filter_unref(filter); }
};
using SheetRef = std::unique_ptr<WebKitUserStyleSheet, SheetFree>;
using ScriptRef = std::unique_ptr<WebKitUserScript, ScriptFree>;
using FilterRef = std::unique_ptr<WebKitUserContentFilter, FilterFree>;

// The allow list as the engine takes it: a NULL-terminated array of C strings.
struct PatternList {
  std::vector<std::string> patterns;
  std::vector<const char*> pointers;
  explicit PatternList(std::vector<std::string> list) : patterns(std::move(list)) {
    for (const auto& pattern : patterns) pointers.push_back(pattern.c_str());
    pointers.push_back(nullptr);
  }
  PatternList(const PatternList&) = delete;
  PatternList& operator=(const PatternList&) = delete;
  const char* const* get() const { return pointers.data(); }
};

SheetRef make_sheet(const std::string& source, const PatternList& allow) {
  return SheetRef(webkit_user_style_sheet_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                              WEBKIT_USER_STYLE_LEVEL_USER, allow.get(), nullptr));
}

ScriptRef make_script(const std::string& source, const PatternList& allow) {
  return ScriptRef(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, allow.get(), nullptr));
}

}  // namespace

// A window's start page held back until the content is in place, and the notice shown over
// the page while it waits.
struct WaitingLoad {
  GRef<WebKitWebView> view;
  std::string address;
  GRef<GtkWidget> notice;
};

// One window's content manager and the user files added to it.
struct ContentTarget {
  GRef<WebKitUserContentManager> manager;
  std::unique_ptr<PatternList> allow;
  SheetRef user_sheet;
  ScriptRef user_script;
};

struct UserContent {
  AppState* app = nullptr;         // which owns this
  std::optional<UserFiles> files;  // none without a configuration folder
  std::optional<std::string> style_sheet;
  std::optional<std::string> script;
  std::vector<ContentTarget> targets;
  std::vector<GRef<GFileMonitor>> monitors;
  guint reread_source = 0;

  bool files_read = false;
  bool blockers_settled = false;  // in place, failed, or none to apply
  bool released = false;          // first pages load from now on
  guint wait_source = 0;
  guint notice_source = 0;
  FilterRef filter;
  GRef<WebKitUserContentFilterStore> store;
  std::vector<WaitingLoad> waiting_loads;

  UserContent() = default;
  UserContent(const UserContent&) = delete;
  UserContent& operator=(const UserContent&) = delete;
  ~UserContent() {
    if (reread_source != 0) g_source_remove(reread_source);
    if (wait_source != 0) g_source_remove(wait_source);
    if (notice_source != 0) g_source_remove(notice_source);
    for (auto& monitor : monitors) {
      g_signal_handlers_disconnect_matched(monitor.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
      g_file_monitor_cancel(monitor.get());
    }
  }
};

namespace {

void release_waiting_loads(UserContent& content) {
  if (content.wait_source != 0) g_source_remove(std::exchange(content.wait_source, 0));
  if (content.notice_source != 0) g_source_remove(std::exchange(content.notice_source, 0));
  content.released = true;
  for (auto& waiting : std::exchange(content.waiting_loads, {})) {
    if (waiting.notice) gtk_widget_destroy(waiting.notice.get());
    webkit_web_view_load_uri(waiting.view.get(), waiting.address.c_str());
  }
}

// A spinner and one line, centred over the blank page (the view's parent is the window's
// overlay for the page).
GRef<GtkWidget> add_wait_notice(WebKitWebView* view) {
  GtkWidget* overlay = gtk_widget_get_parent(GTK_WIDGET(view));
  if (!GTK_IS_OVERLAY(overlay)) return {};
  GtkWidget* notice = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_halign(notice, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice, GTK_ALIGN_CENTER);
  GtkWidget* spinner = gtk_spinner_new();
  gtk_spinner_start(GTK_SPINNER(spinner));
  gtk_container_add(GTK_CONTAINER(notice), spinner);
  gtk_container_add(GTK_CONTAINER(notice), gtk_label_new(_("Getting ad and tracker blocking ready…")));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), notice);
  gtk_widget_show_all(notice);
  return GRef<GtkWidget>::share(notice);
}

gboolean on_wait_noticeable(gpointer data) {
  auto& content = *static_cast<UserContent*>(data);
  content.notice_source = 0;
  if (content.blockers_settled) return G_SOURCE_REMOVE;  // the wait is for the user's files alone
  for (auto& waiting : content.waiting_loads) {
    if (!waiting.notice) waiting.notice = add_wait_notice(waiting.view.get());
  }
  return G_SOURCE_REMOVE;
}

void release_when_ready(UserContent& content) {
  if (content.files_read && content.blockers_settled && !content.released) release_waiting_loads(content);
}

gboolean on_wait_over(gpointer data) {
  auto& content = *static_cast<UserContent*>(data);
  content.wait_source = 0;
  if (!content.released) {
    g_warning("the content blockers are not in place after %u s: pages load without them until they are",
              content_wait_limit_ms / 1000);
    release_waiting_loads(content);
  }
  return G_SOURCE_REMOVE;
}

// --- The user's files ------------------------------------------------------------------------

// The new sheet goes in before the old one leaves: each change reaches the web process as its
// own message, and a page styled between a removal and an addition would flash unstyled.
void apply_user_files(ContentTarget& target, const UserContent& content) {
  SheetRef old_sheet = std::exchange(target.user_sheet, nullptr);
  ScriptRef old_script = std::exchange(target.user_script, nullptr);
  if (!target.allow->patterns.empty()) {
    if (content.style_sheet) {
      target.user_sheet = make_sheet(*content.style_sheet, *target.allow);
      webkit_user_content_manager_add_style_sheet(target.manager.get(), target.user_sheet.get());
    }
    if (content.script) {
      target.user_script = make_script(*content.script, *target.allow);
      webkit_user_content_manager_add_script(target.manager.get(), target.user_script.get());
    }
  }
  if (old_sheet) webkit_user_content_manager_remove_style_sheet(target.manager.get(), old_sheet.get());
  if (old_script) webkit_user_content_manager_remove_script(target.manager.get(), old_script.get());
}

// A missing file is nothing; one that cannot be used is ignored with one line.
std::optional<std::string> usable_text(const std::filesystem::path& file,
                                       const Outcome<std::optional<std::string>>& read) {
  if (read) return read.value();
  g_warning("%s is ignored: %s", file.c_str(), read.failure().c_str());
  return std::nullopt;
}

// Reads both files on a worker; the texts are applied on the main thread, and only a change
// touches the content managers (an added style sheet shows in open pages at once).
void read_user_files(AppState& app) {
  UserContent& content = *app.user_content;
  if (!content.files) {
    content.files_read = true;
    return;
  }
  UserFiles files = *content.files;
  auto spawned = spawn_task([weak = app.weak_from_this(), files] {
    auto style_sheet = read_user_file(files.style_sheet);
    auto script = read_user_file(files.script);
    run_on_main([weak, files, style_sheet = std::move(style_sheet), script = std::move(script)] {
      auto app = weak.lock();
      if (!app || !app->user_content) return;
      UserContent& content = *app->user_content;
      auto new_sheet = usable_text(files.style_sheet, style_sheet);
      auto new_script = usable_text(files.script, script);
      if (new_sheet != content.style_sheet || new_script != content.script) {
        content.style_sheet = std::move(new_sheet);
        content.script = std::move(new_script);
        for (auto& target : content.targets) apply_user_files(target, content);
        g_debug("user files applied: %s %s", content.style_sheet ? "user.css" : "-", content.script ? "user.js" : "-");
      }
      content.files_read = true;
      release_when_ready(content);
    });
  });
  if (!spawned) {
    g_warning("the user files were not read: %s", spawned.failure().c_str());
    content.files_read = true;
  }
}

gboolean on_reread(gpointer data) {
  auto& content = *static_cast<UserContent*>(data);
  content.reread_source = 0;
  read_user_files(*content.app);
  return G_SOURCE_REMOVE;
}

void on_user_file_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) {
  auto& content = *static_cast<UserContent*>(data);
  if (content.reread_source != 0) g_source_remove(content.reread_source);
  content.reread_source = g_timeout_add(reread_delay_ms, guarded<on_reread>, &content);
}

void watch_user_files(AppState& app) {
  UserContent& content = *app.user_content;
  for (const auto& path : {content.files->style_sheet, content.files->script}) {
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    g_autoptr(GError) error = nullptr;
    auto monitor = GRef<GFileMonitor>::adopt(g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
    if (!monitor) {
      g_warning("changes to %s are not followed: %s", path.c_str(), error->message);
      continue;
    }
    g_signal_connect(monitor.get(), "changed", G_CALLBACK(guarded<on_user_file_changed>), &content);
    content.monitors.push_back(std::move(monitor));
  }
}

// --- Content blockers ------------------------------------------------------------------------

void install_filter(AppState& app, WebKitUserContentFilter* filter) {
  UserContent& content = *app.user_content;
  content.filter.reset(webkit_user_content_filter_ref(filter));
  for (auto& target : content.targets) webkit_user_content_manager_add_filter(target.manager.get(), filter);
  trace_startup("content blockers");
}

void settle_blockers(AppState& app) {
  app.user_content->blockers_settled = true;
  release_when_ready(*app.user_content);
}

// Compiled copies of earlier lists are removed once the current one is in place.
void on_identifiers_fetched(GObject* source, GAsyncResult* result, gpointer data) {
  auto keep = std::unique_ptr<std::string>(static_cast<std::string*>(data));
  auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
  g_auto(GStrv) identifiers = webkit_user_content_filter_store_fetch_identifiers_finish(store, result);
  for (GStrv id = identifiers; id != nullptr && *id != nullptr; ++id) {
    if (*keep == *id) continue;
    g_debug("the compiled content blockers %s are removed", *id);
    webkit_user_content_filter_store_remove(store, *id, nullptr, nullptr, nullptr);
  }
}

struct FilterJob {
  std::weak_ptr<AppState> app;
  std::string identifier;
  gint64 started = g_get_monotonic_time();
};

void on_filter_saved(GObject* source, GAsyncResult* result, gpointer data) {
  auto job = std::unique_ptr<FilterJob>(static_cast<FilterJob*>(data));
  auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
  g_autoptr(GError) error = nullptr;
  FilterRef filter(webkit_user_content_filter_store_save_finish(store, result, &error));
  auto app = job->app.lock();
  if (!app || !app->user_content) return;
  if (!filter) {
    g_warning("the content blockers were not compiled, so nothing is blocked: %s", error->message);
  } else {
    g_debug("content blockers compiled in %.2f s", static_cast<double>(g_get_monotonic_time() - job->started) / 1e6);
    install_filter(*app, filter.get());
    webkit_user_content_filter_store_fetch_identifiers(store, nullptr, guarded<on_identifiers_fetched>,
                                                       new std::string(job->identifier));
  }
  settle_blockers(*app);
}

void save_filter(AppState& app, std::unique_ptr<FilterJob> job, GBytes* json) {
  FilterJob* held = job.release();  // on_filter_saved takes it back
  webkit_user_content_filter_store_save(app.user_content->store.get(), held->identifier.c_str(), json, nullptr,
                                        guarded<on_filter_saved>, held);
}

// The embedded list as the compiler takes it, decoded on a worker when it was compressed.
void compile_filter(AppState& app, std::unique_ptr<FilterJob> job) {
  const ContentBlockers& blockers = app.settings.content_blockers;
  if (!blockers.brotli) {
    g_autoptr(GBytes) json = g_bytes_new_static(blockers.data.data(), blockers.data.size());
    return save_filter(app, std::move(job), json);
  }
  auto spawned = spawn_task([weak = app.weak_from_this(), data = blockers.data, size = blockers.size,
                             job = std::shared_ptr<FilterJob>(std::move(job))]() mutable {
    auto decoded = std::make_shared<std::string>(size, '\0');
    std::size_t decoded_size = size;
    bool whole =
        BrotliDecoderDecompress(data.size(), data.data(), &decoded_size, reinterpret_cast<uint8_t*>(decoded->data())) ==
            BROTLI_DECODER_RESULT_SUCCESS &&
        decoded_size == size;
    run_on_main([weak, decoded, whole, job] {
      auto app = weak.lock();
      if (!app || !app->user_content) return;
      if (!whole) {
        g_warning("the embedded content blockers do not decode, so nothing is blocked");
        return settle_blockers(*app);
      }
      g_autoptr(GBytes) json = g_bytes_new_with_free_func(
          decoded->data(), decoded->size(),
          [](gpointer held) { delete static_cast<std::shared_ptr<std::string>*>(held); },
          new std::shared_ptr<std::string>(decoded));
      save_filter(*app, std::make_unique<FilterJob>(*job), json);
    });
  });
  if (!spawned) {
    g_warning("the content blockers were not compiled: %s", spawned.failure().c_str());
    settle_blockers(app);
  }
}

void on_filter_loaded(GObject* source, GAsyncResult* result, gpointer data) {
  auto job = std::unique_ptr<FilterJob>(static_cast<FilterJob*>(data));
  g_autoptr(GError) error = nullptr;
  FilterRef filter(
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error));
  auto app = job->app.lock();
  if (!app || !app->user_content) return;
  if (filter) {
    g_debug("content blockers %s taken from the cache", job->identifier.c_str());
    install_filter(*app, filter.get());
    return settle_blockers(*app);
  }
  g_debug("content blockers %s are not in the cache (%s): compiling them", job->identifier.c_str(), error->message);
  job->started = g_get_monotonic_time();
  compile_filter(*app, std::move(job));
}

void start_content_blockers(AppState& app) {
  const ContentBlockers& blockers = app.settings.content_blockers;
  UserContent& content = *app.user_content;
  if (blockers.identifier.empty()) {
    content.blockers_settled = true;
    return;
  }
  auto cache = app_cache_dir(process_environment(), app.settings);  // shared by the profiles
  if (!cache) {
    g_warning("no cache folder for the compiled content blockers, so nothing is blocked");
    content.blockers_settled = true;
    return;
  }
  std::string folder = (*cache / "content-filters").string();
  content.store = GRef<WebKitUserContentFilterStore>::adopt(webkit_user_content_filter_store_new(folder.c_str()));
  webkit_user_content_filter_store_load(content.store.get(), blockers.identifier.c_str(), nullptr,
                                        guarded<on_filter_loaded>,
                                        new FilterJob{app.weak_from_this(), blockers.identifier});
}

}  // namespace

void start_user_content(AppState& app) {
  app.user_content = std::make_shared<UserContent>();
  app.user_content->app = &app;
  if (auto folder = profile_config_dir(process_environment(), app.settings)) {
    app.user_content->files = user_files(*folder);
    watch_user_files(app);
  }
  read_user_files(app);
  start_content_blockers(app);
  if (!app.user_content->released) {
    app.user_content->wait_source = g_timeout_add(content_wait_limit_ms, guarded<on_wait_over>, app.user_content.get());
    app.user_content->notice_source =
        g_timeout_add(wait_notice_delay_ms, guarded<on_wait_noticeable>, app.user_content.get());
  }
}

void attach_user_content(AppState& app, const Window& window, WebKitUserContentManager* manager,
                         const std::vector<InjectedFile>& site_files) {
  if (!app.user_content) return;
  UserContent& content = *app.user_content;
  ContentTarget target;
  target.manager = GRef<WebKitUserContentManager>::share(manager);
  target.allow =
      std::make_unique<PatternList>(wrapped_site_patterns(app.settings.remote_access, window.label, window.start_page));
  if (!target.allow->patterns.empty()) {
    for (const auto& file : site_files) {
      std::string source(file.source);
      if (file.kind == InjectKind::StyleSheet) {
        webkit_user_content_manager_add_style_sheet(manager, make_sheet(source, *target.allow).get());
      } else {
        webkit_user_content_manager_add_script(manager, make_script(source, *target.allow).get());
      }
    }
  } else if (!site_files.empty()) {
    g_debug("window %s shows no page of the wrapped site: nothing is injected", window.label.c_str());
  }
  apply_user_files(target, content);
  if (content.filter) webkit_user_content_manager_add_filter(manager, content.filter.get());
  content.targets.push_back(std::move(target));
}

void load_start_page(AppState& app, Window& window) {
  if (app.user_content && !app.user_content->released) {
    app.user_content->waiting_loads.push_back({GRef<WebKitWebView>::share(window.view.get()), window.start_page, {}});
    return;
  }
  webkit_web_view_load_uri(window.view.get(), window.start_page.c_str());
}

}  // namespace zorvane::shell
