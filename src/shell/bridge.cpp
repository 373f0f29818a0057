// The script bridge, UI side. The web process extension (webext/bridge_extension.cpp) sends
// every page call as a user message to the view that shows the page, stamped with the calling
// frame's URL and whether the calling function is stale. The bridge's rules
// (core/bridge_policy.h) decide, with the exact window of that view, and admitted calls reach
// the command dispatcher or one of the shell's own facilities, carried out here with GTK.
// Every message gets exactly one reply.

#define G_LOG_DOMAIN "zorvane-bridge"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/bridge_policy.h"
#include "core/bridge_protocol.h"
#include "core/install_layout.h"
#include "core/open_address.h"
#include "shell/app_state.h"
#include "shell/bridge.h"
#include "shell/load_recovery.h"
#include "shell/tasks.h"
#include "shell/unread_badge.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

constexpr const char* extension_file = "zorvane-webext.so";

namespace protocol = bridge_protocol;

// Resolved with a JSON value, or rejected with a text.
void reply_now(WebKitUserMessage* message, bool resolved, const std::string& payload) {
  std::string text = reply_text(payload);
  GVariant* parameters = protocol::new_reply(resolved, text.c_str());
  webkit_user_message_send_reply(message, webkit_user_message_new(protocol::reply_name, parameters));
}

// The answer to one message, given from any thread exactly once; the reply itself is sent on
// the main thread. Dropped without an answer, it rejects, so no page promise waits forever.
class ReplyTicket {
 public:
  explicit ReplyTicket(WebKitUserMessage* message) : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}
  ReplyTicket(const ReplyTicket&) = delete;
  ReplyTicket& operator=(const ReplyTicket&) = delete;
  ~ReplyTicket() {
    if (message_.load() == nullptr) return;
    g_warning("a bridge call ended without an answer");
    settle(false, std::string(unanswered_call_text));
  }

  void settle(bool resolved, std::string payload) {
    WebKitUserMessage* message = message_.exchange(nullptr);
    if (message == nullptr) return;
    run_on_main([message, resolved, payload = std::move(payload)] {
      reply_now(message, resolved, payload);
      g_object_unref(message);
    });
  }

 private:
  std::atomic<WebKitUserMessage*> message_;
};

struct BridgeTarget {
  std::weak_ptr<AppState> app;
  Window* window;  // lives until the process ends
};

void dispatch_command(AppState& app, std::shared_ptr<AppState> owner, const char* name, const char* arguments,
                      WebKitUserMessage* message) {
  auto ticket = std::make_shared<ReplyTicket>(message);
  Responder responder([ticket](bool resolved, std::string payload) { ticket->settle(resolved, std::move(payload)); });
  if (!app.builder.on_command) {
    responder.reject("command " + std::string(name) + " not found");
    return;
  }
  app.builder.on_command(AppHandle{std::move(owner)},
                         CommandCall{.name = name, .arguments_json = arguments, .responder = std::move(responder)});
}

void on_opened(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ReplyTicket> ticket(static_cast<ReplyTicket*>(data));
  g_autoptr(GError) error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) {
    ticket->settle(true, "null");
  } else {
    std::string text = std::string("cannot open the address: ") + (error ? error->message : "no handler");
    g_debug("%s", text.c_str());
    ticket->settle(false, std::move(text));
  }
}

// Hands the address to the desktop's default handler for its scheme; the page hears how the
// launch went.
void open_address(Window& window, const char* address, WebKitUserMessage* message) {
  if (auto openable = check_openable_address(address); !openable) {
    g_debug("not opened: %s", openable.failure().c_str());
    reply_now(message, false, openable.failure());
    return;
  }
  launch_default_handler(GTK_WIDGET(window.window.get()), address, guarded<on_opened>, new ReplyTicket(message));
}

// A real move of the window manager, following the pointer until the held button is released.
Outcome<> start_dragging(Window& window) {
  GtkWidget* widget = GTK_WIDGET(window.window.get());
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (surface == nullptr || !gtk_widget_get_visible(widget)) return Failure{"the window is not shown"};
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (pointer == nullptr) return Failure{"there is no pointer to drag with"};
  GdkModifierType state{};
  gdk_device_get_state(pointer, surface, nullptr, &state);
  int button = (state & GDK_BUTTON1_MASK) ? 1 : (state & GDK_BUTTON2_MASK) ? 2 : (state & GDK_BUTTON3_MASK) ? 3 : 0;
  // Started without a held button, the move would follow the pointer until the next click.
  if (button == 0) return Failure{"no pointer button is held"};
  int root_x = 0;
  int root_y = 0;
  gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
  gtk_window_begin_move_drag(window.window.get(), button, root_x, root_y, gtk_get_current_event_time());
  return {};
}

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto& target = *static_cast<BridgeTarget*>(data);
  const char* facility = webkit_user_message_get_name(message);
  auto call = protocol::read_call(webkit_user_message_get_parameters(message));
  if (!call) {
    g_warning("a bridge message \"%s\" of another format was not answered", facility);
    return FALSE;
  }
  auto owner = target.app.lock();
  if (!owner) {
    g_debug("a bridge message \"%s\" came after the application ended", facility);
    return FALSE;
  }
  Window& window = *target.window;

  const char* url = call->frame_url;
  const bool stale = call->stale;
  const char* name = call->name;
  const char* payload = call->payload;
  auto decided = decide_bridge_call({.facility = facility,
                                     .payload = payload,
                                     .frame_url = url,
                                     .stale = stale,
                                     .window_label = window.label,
                                     .start_page = window.start_page,
                                     .error_page_shown = bridge_closed_by_error_page(window)},
                                    owner->settings.remote_access);
  if (!decided) {
    g_debug("refused %s%s%s from %s%s in window %s: %s", facility, *name ? " " : "", name, url, stale ? " (stale)" : "",
            window.label.c_str(), decided.failure().c_str());
    reply_now(message, false, decided.failure());
    return TRUE;
  }
  g_debug("%s%s%s from %s in window %s", facility, *name ? " " : "", name, url, window.label.c_str());

  switch (decided.value().facility) {
    case BridgeFacility::Invoke: {
      AppState& app = *owner;
      dispatch_command(app, std::move(owner), name, payload, message);
      break;
    }
    case BridgeFacility::Open: open_address(window, payload, message); break;
    case BridgeFacility::StartDragging: {
      auto dragging = start_dragging(window);
      if (!dragging) g_debug("no window drag: %s", dragging.failure().c_str());
      reply_now(message, dragging.ok(), dragging ? "null" : dragging.failure());
      break;
    }
    case BridgeFacility::IsFullscreen:
      reply_now(message, true, is_full_screen(window.window.get()) ? "true" : "false");
      break;
    case BridgeFacility::SetFullscreen:
      set_full_screen(window.window.get(), decided.value().fullscreen);
      reply_now(message, true, "null");
      break;
    case BridgeFacility::SetAppBadge:
      if (auto badge = api_unread_badge(payload)) {
        set_page_badge(window, std::move(*badge));
        reply_now(message, true, "null");
      } else {
        reply_now(message, false, "the badge must be a whole number from 0");
      }
      break;
  }
  return TRUE;
}

gboolean refuse_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  const auto& reason = *static_cast<std::string*>(data);
  g_debug("refused %s: %s", webkit_user_message_get_name(message), reason.c_str());
  reply_now(message, false, reason);
  return TRUE;
}

}  // namespace

void attach_bridge(const AppHandle& app, Window& window) {
  auto* target = new BridgeTarget{app.state, &window};
  g_signal_connect_data(
      window.view.get(), "user-message-received", G_CALLBACK(guarded<on_user_message>), target,
      [](gpointer data, GClosure*) { delete static_cast<BridgeTarget*>(data); }, GConnectFlags{});
}

void refuse_bridge(WebKitWebView* view, std::string reason) {
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(guarded<refuse_message>), new std::string(std::move(reason)),
      [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags{});
}

Outcome<std::filesystem::path> load_bridge_extension(WebKitWebContext* context, const std::string& application_id) {
  g_autofree gchar* executable = g_file_read_link("/proc/self/exe", nullptr);
  if (executable == nullptr) return Failure{"cannot find where the program is installed"};
  for (const auto& candidate : extension_folders(executable, application_id)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate / extension_file, error)) {
      webkit_web_context_set_web_extensions_directory(context, candidate.c_str());
      return candidate;
    }
  }
  return Failure{std::string("the web process extension ") + extension_file + " is missing beside " + executable};
}

}  // namespace zorvane::shell
