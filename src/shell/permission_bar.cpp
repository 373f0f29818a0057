// Site permissions on WebKitGTK: the prompt bar at the top of the window for the wrapped
// site's requests (notifications, location, camera, microphone, screen sharing), the
// remembered answers, and the notification permissions handed to WebKit before any page loads.
// Other origins are refused without a prompt.

#define G_LOG_DOMAIN "zorvane-permissions"

#include <deque>

#include "core/profile.h"
#include "core/site_permissions.h"
#include "shell/app_state.h"
#include "shell/permission_bar.h"
#include "shell/signal_connections.h"
#include "util/i18n.h"

namespace zorvane::shell {
namespace {

// The response ids of the two buttons; on_response ignores every other id, such as the bar's close
// response.
constexpr int response_allow = 1;
constexpr int response_block = 2;

// A copy of the whole memory at the moment of the answer, so the worker never reads state the main
// thread changes.
struct SaveJob {
  std::filesystem::path file;
  PermissionMemory memory;
};

// The job is owned here and freed after the save; a failed save only warns, and the answer still
// holds for this run.
void save_in_worker(gpointer data, gpointer) {
  std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
  if (auto saved = save_permissions_file(job->file, job->memory); !saved) {
    g_warning("the site permissions could not be saved to %s: %s", job->file.c_str(), saved.failure().c_str());
  }
}

void remember(AppState& app, const std::string& origin, PermissionKind kind, PermissionAnswer answer) {
  SitePermissions& permissions = app.permissions;
  // The memory changes at once, so the next decision already sees the answer; without a file or a
  // pool, the answer lasts only this run.
  permissions.memory[std::pair(origin, kind)] = answer;
  if (!permissions.file || !permissions.saver) return;
  // One worker thread, so the saves land in the order the answers were given.
  auto* job = new SaveJob{*permissions.file, permissions.memory};
  g_thread_pool_push(permissions.saver.get(), job, nullptr);
}

// Screen sharing is checked first, so a display request counts as that even with audio; a media
// request for neither audio nor video, or another kind of request, gives nothing.
std::optional<PermissionKind> kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::geolocation;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::screen_sharing;
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) return PermissionKind::camera_and_microphone;
    if (video) return PermissionKind::camera;
    if (audio) return PermissionKind::microphone;
  }
  return std::nullopt;
}

struct PendingRequest {
  // The reference keeps WebKit's request alive while it waits its turn.
  GRef<WebKitPermissionRequest> request;
  PermissionKind kind;
  std::string origin;
  std::string asker;
};

}  // namespace

// A part of the window; requests wait in turn, the first one is on the bar.
struct PermissionBar {
  Window* window = nullptr;
  GtkInfoBar* bar = nullptr;  // owned by the window's box
  GtkLabel* label = nullptr;
  std::deque<PendingRequest> pending;
  SignalConnections connections{this};  // last: its handlers go first
};

namespace {

// Only the front request is on the bar; an empty queue hides it.
void show_first(PermissionBar& state) {
  if (state.pending.empty()) {
    gtk_widget_hide(GTK_WIDGET(state.bar));
    return;
  }
  const auto& first = state.pending.front();
  gtk_label_set_text(state.label, permission_prompt_text(first.asker, first.kind).c_str());
  gtk_widget_show(GTK_WIDGET(state.bar));
}

void deny_all_pending(PermissionBar& state, const char* why) {
  if (state.pending.empty()) return;
  g_debug("%zu pending permission request(s) denied: %s", state.pending.size(), why);
  // Each waiting request is denied, then the queue emptied, which hides the bar.
  for (auto& pending : state.pending) webkit_permission_request_deny(pending.request.get());
  state.pending.clear();
  show_first(state);
}

void on_response(GtkInfoBar*, int response, gpointer data) {
  auto& state = *static_cast<PermissionBar*>(data);
  // A response with nothing pending, or from any other button, changes nothing.
  if (state.pending.empty()) return;
  if (response != response_allow && response != response_block) return;
  PermissionAnswer answer = response == response_allow ? PermissionAnswer::allow : PermissionAnswer::block;
  remember(*state.window->app, state.pending.front().origin, state.pending.front().kind, answer);
  // The answer also settles the same question waiting behind it.
  PendingRequest first = std::move(state.pending.front());
  state.pending.pop_front();
  std::erase_if(state.pending, [&](PendingRequest& other) {
    if (other.origin != first.origin || other.kind != first.kind) return false;
    if (answer == PermissionAnswer::allow) {
      webkit_permission_request_allow(other.request.get());
    } else {
      webkit_permission_request_deny(other.request.get());
    }
    return true;
  });
  if (answer == PermissionAnswer::allow) {
    webkit_permission_request_allow(first.request.get());
  } else {
    webkit_permission_request_deny(first.request.get());
  }
  show_first(state);
  // The page gets the keyboard back.
  if (state.pending.empty()) gtk_widget_grab_focus(GTK_WIDGET(state.window->view.get()));
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto& state = *static_cast<PermissionBar*>(data);
  auto kind = kind_of(request);
  if (!kind) return FALSE;  // WebKit's own default answers the rest
  AppState& app = *state.window->app;
  const char* uri = webkit_web_view_get_uri(view);
  // The verdict rests on the page's address, the window's label and start page, the remote-access
  // setting and the remembered answers.
  auto decision = decide_permission(uri ? uri : "", state.window->label, state.window->start_page, *kind,
                                    app.settings.remote_access, app.permissions.memory);
  switch (decision.verdict) {
    case PermissionVerdict::grant: webkit_permission_request_allow(request); break;
    case PermissionVerdict::refuse:
      g_debug("%s for %s refused without asking: %s", permission_kind_name(*kind).data(), uri ? uri : "(no address)",
              decision.refusal.data());
      webkit_permission_request_deny(request);
      break;
    case PermissionVerdict::ask:
      g_debug("asking: %s", permission_prompt_text(decision.asker, *kind).c_str());
      state.pending.push_back(PendingRequest{GRef<WebKitPermissionRequest>::share(request), *kind,
                                             std::move(decision.origin), std::move(decision.asker)});
      // Only a request that finds the queue empty is shown at once; others wait behind the one on
      // the bar.
      if (state.pending.size() == 1) show_first(state);
      break;
  }
  return TRUE;
}

// A question belongs to the page that asked it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Denied as soon as a load starts, before the next page commits, so its questions cannot be
  // answered for the new page.
  if (event == WEBKIT_LOAD_STARTED) deny_all_pending(*static_cast<PermissionBar*>(data), "the page went away");
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  deny_all_pending(*static_cast<PermissionBar*>(data), "the page's process ended");
}

void on_initialize_notification_permissions(WebKitWebContext* context, gpointer data) {
  const AppState& app = *static_cast<AppState*>(data);
  // The remembered answers are read each time WebKit asks, so they include those given since the
  // start.
  NotificationOrigins origins =
      notification_origins(app.permissions.memory, app.settings.remote_access, app.builder.start_page);
  auto to_list = [](const std::vector<std::string>& uris) {
    GList* list = nullptr;
    for (const auto& uri : uris) list = g_list_prepend(list, webkit_security_origin_new_for_uri(uri.c_str()));
    return list;
  };
  GList* allowed = to_list(origins.allowed);
  GList* blocked = to_list(origins.blocked);
  // The lists and the origins stay the caller's and are released right after.
  webkit_web_context_initialize_notification_permissions(context, allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

// The pool's deleter: it drops no queued job, so every save still queued is written before the
// pool goes.
void SitePermissions::PoolFree::operator()(GThreadPool* pool) const {
  g_thread_pool_free(pool, FALSE, TRUE);  // waits for the saves still queued
}

void load_site_permissions(AppState& app) {
  SitePermissions& permissions = app.permissions;
  // Without a file the memory starts empty and answers are never saved.
  permissions.file = permissions_file(process_environment(), profile_folder_name(app.settings));
  if (permissions.file) permissions.memory = load_permissions_file(*permissions.file);
  // At most one thread, so the saves run one after another.
  permissions.saver.reset(g_thread_pool_new(guarded<save_in_worker>, nullptr, 1, FALSE, nullptr));
  g_signal_connect(app.context.get(), "initialize-notification-permissions",
                   G_CALLBACK(guarded<on_initialize_notification_permissions>), &app);
}

void attach_permission_bar(Window& window, GtkBox* box) {
  // The window owns the bar's state; the connections below are bound to it.
  window.permission_bar = std::make_shared<PermissionBar>();
  PermissionBar* state = window.permission_bar.get();
  state->window = &window;
  state->bar = GTK_INFO_BAR(gtk_info_bar_new());
  gtk_info_bar_set_message_type(state->bar, GTK_MESSAGE_QUESTION);
  state->label = GTK_LABEL(gtk_label_new(nullptr));
  gtk_label_set_line_wrap(state->label, TRUE);
  gtk_label_set_xalign(state->label, 0);
  gtk_widget_show(GTK_WIDGET(state->label));
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(state->bar)), GTK_WIDGET(state->label));
  // Mnemonics: Alt+A and Alt+B answer from the keyboard wherever the focus is.
  gtk_info_bar_add_button(state->bar, _("_Block"), response_block);
  gtk_info_bar_add_button(state->bar, _("_Allow"), response_allow);
  // A show-all on the window leaves the bar hidden; only show_first shows it.
  gtk_widget_set_no_show_all(GTK_WIDGET(state->bar), TRUE);
  gtk_box_pack_start(box, GTK_WIDGET(state->bar), FALSE, FALSE, 0);
  SignalConnections& connections = state->connections;
  // The connections carry the state as the handlers' data.
  connections.connect(state->bar, "response", G_CALLBACK(guarded<on_response>));

  WebKitWebView* view = window.view.get();
  connections.connect(view, "permission-request", G_CALLBACK(guarded<on_permission_request>));
  connections.connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>));
  connections.connect(view, "web-process-terminated", G_CALLBACK(guarded<on_web_process_terminated>));
}

}  // namespace zorvane::shell
