#include <cmath>

#include "core/start_page.h"
#include "core/startup_trace.h"
#include "shell/app_state.h"
#include "shell/attention.h"
#include "shell/bridge.h"
#include "shell/download_bar.h"
#include "shell/find_bar.h"
#include "shell/load_recovery.h"
#include "shell/menu.h"
#include "shell/notifications.h"
#include "shell/occlusion.h"
#include "shell/page_shortcuts.h"
#include "shell/page_title.h"
#include "shell/permission_bar.h"
#include "shell/print.h"
#include "shell/routing.h"
#include "shell/spelling.h"
#include "shell/tasks.h"
#include "shell/tray.h"
#include "shell/unread_badge.h"
#include "shell/user_content.h"
#include "shell/window_state.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

void add_document_start_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Returns TRUE to keep the window: the window-event handler refused the close.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* target = static_cast<Window*>(data);
  AppState& app = *target->app;
  WindowRef window = find_window(app, [target](const Window& each) { return &each == target; });
  window_state_on_close_requested(app, *target);
  WindowEvent event{.kind = WindowEventKind::CloseRequested};
  if (app.builder.on_window_event) app.builder.on_window_event(window, event);
  return event.close_prevented;
}

// Dropped files must reach the page as drag events and never replace it; WebKit would
// otherwise open a dropped file that the page does not take.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri != nullptr && g_str_has_prefix(uri, "file:")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The first page load's stages for the start-up trace; the handler goes once the load is done.
void trace_first_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: trace_startup("load started"); break;
    case WEBKIT_LOAD_REDIRECTED: break;
    case WEBKIT_LOAD_COMMITTED: trace_startup("first byte"); break;
    case WEBKIT_LOAD_FINISHED:
      trace_startup("load finished");
      g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(guarded<trace_first_load>), nullptr);
      break;
  }
}

}  // namespace

bool on_main_thread(const Window& window) {
  return std::this_thread::get_id() == window.main_thread;
}

Outcome<WindowRef> create_window(const AppHandle& app_handle, WindowDescription description) {
  AppState& app = *app_handle.state;
  if (!app.context) return Failure{"the web context is not ready"};
  if (get_window(app_handle, description.label)) return Failure{"a window labelled " + description.label + " exists"};

  auto manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& script : description.init_scripts) add_document_start_script(manager.get(), script);

  auto view = GRef<WebKitWebView>::share(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.context.get(), "user-content-manager", manager.get(), nullptr)));
  if (!view) return Failure{"the web view could not be created"};
  trace_startup("view created");
  WebKitSettings* settings = webkit_web_view_get_settings(view.get());
  webkit_settings_set_user_agent(settings, description.user_agent.c_str());
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  auto window = GRef<GtkWindow>::share(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  // Part of the application: the desktop matches it to the app's entry (on Wayland by the
  // application id) and the application's shortcuts reach it.
  if (app.application) gtk_window_set_application(window.get(), app.application);
  gtk_window_set_title(window.get(), description.title.c_str());
  gtk_window_set_resizable(window.get(), description.resizable);
  int width = static_cast<int>(std::lround(description.width));
  int height = static_cast<int>(std::lround(description.height));
  gtk_window_set_default_size(window.get(), width, height);
  if (!description.resizable) gtk_widget_set_size_request(GTK_WIDGET(view.get()), width, height);

  // The window's box, top to bottom: the menu bar, the find bar, the permission bar (each
  // packed at the start, in the order attached below), the page, and the download bar (packed
  // at the end, below the page). The bars push the page aside and never cover it. The page sits
  // in an overlay, for what is shown over it before it has loaded (load_start_page).
  //
  // A key press reaches, in this order: the GtkWindow's handlers as connected below, the
  // menu's page-first editing shortcuts (attach_menu), then the find and print shortcuts
  // (attach_page_shortcuts); each hands its keys to the focused view first, so a web app with
  // its own shortcuts keeps them. Then GTK's own handling: the accelerators (menu items,
  // Ctrl+Q) and mnemonics (the permission bar's Alt+A / Alt+B), then the focused widget. In
  // the view, the error page's reload keys (attach_load_recovery) come before the switch that
  // turns spell checking on (enable_spell_checking_on_first_input), and the page last.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* page = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(page), GTK_WIDGET(view.get()));
  gtk_box_pack_end(GTK_BOX(box), page, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window.get()), box);
  gtk_widget_show_all(box);

  if (!description.file_drop_enabled) {
    g_signal_connect(view.get(), "decide-policy", G_CALLBACK(guarded<on_decide_policy>), nullptr);
  }
  if (description.fullscreen) gtk_window_fullscreen(window.get());

  auto created = main_thread_shared(new Window, app.main_thread);
  created->label = description.label;
  created->start_page = resolve_start_page(description.url);
  created->main_thread = app.main_thread;
  created->app = &app;
  created->window = std::move(window);
  created->view = std::move(view);
  if (auto menu = attach_menu(app_handle, created, GTK_BOX(box)); !menu) return Failure{menu.failure()};
  // The load starts as early as it can, so the page process starts while the window is being
  // finished. The handlers attached below are in place before the main loop runs again, and
  // the load's first signals come from the main loop.
  if (startup_tracing()) {
    g_signal_connect(created->view.get(), "load-changed", G_CALLBACK(guarded<trace_first_load>), nullptr);
  }
  attach_user_content(app, *created, manager.get(), description.site_files);
  load_start_page(app, *created);
  trace_startup("load requested");
  attach_download_bar(*created, GTK_BOX(box));
  attach_find_bar(*created, GTK_BOX(box));
  attach_printing(*created);
  attach_page_shortcuts(*created);
  attach_occlusion(*created);
  attach_permission_bar(*created, GTK_BOX(box));
  attach_notifications(*created);
  attach_attention(*created);
  attach_tray(*created);
  attach_unread_count(*created);
  g_signal_connect(created->window.get(), "delete-event", G_CALLBACK(guarded<on_delete_event>), created.get());
  attach_bridge(app_handle, *created);
  attach_load_recovery(*created);
  follow_page_title(*created, description.title.empty() ? app.settings.product_name : description.title);
  attach_routing(created->view.get(), ViewRole::Main, created.get());
  enable_spell_checking_on_first_input(created->view.get());
  {
    std::lock_guard lock(app.windows_mutex);
    app.windows.push_back(created);
  }

  // Last before showing: the saved state is applied to the finished, still hidden window
  // (it shows the window itself when the record says visible).
  window_state_on_view_ready(app, *created);
  if (description.visible) {
    if (auto shown = show(created); !shown) return Failure{shown.failure()};
  }
  return WindowRef(created);
}

WindowRef get_window(const AppHandle& app, std::string_view label) {
  return find_window(*app.state, [label](const Window& each) { return each.label == label; });
}

namespace {

// Performs `request` on the main thread: at once when already there, else queued.
Outcome<> deliver(const WindowRef& window, std::function<void(Window&)> request) {
  if (!window || !window->window) return Failure{"the window does not exist"};
  if (on_main_thread(*window)) {
    request(*window);
  } else {
    run_on_main([window, request = std::move(request)] { request(*window); });
  }
  return {};
}

}  // namespace

Outcome<> show(const WindowRef& window) {
  return deliver(window, [](Window& w) { show_and_present(w.window.get()); });
}

Outcome<> minimize(const WindowRef& window) {
  return deliver(window, [](Window& w) { gtk_window_iconify(w.window.get()); });
}

Outcome<> put_away(const WindowRef& window) {
  return deliver(window, [](Window& w) { put_window_away(w); });
}

Outcome<> show_at_start(const WindowRef& window) {
  if (window && window->app && window->app->start_hidden) {
    return deliver(window, [](Window& w) { put_away_at_start(w); });
  }
  return show(window);
}

Outcome<> evaluate_script(const WindowRef& window, std::string script) {
  return deliver(window, [script = std::move(script)](Window& w) { run_page_script(w.view.get(), script); });
}

}  // namespace zorvane::shell
