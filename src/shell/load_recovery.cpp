// Keeps a window from being stranded when its page cannot be shown. A failed top-level load,
// a refused certificate or a page process lost twice in a short time shows an error page in
// place of the page; every reload of it loads the failed address again, and after a network
// failure the window retries by itself, on a growing delay and when the system reports the
// network back. A page process lost once is reloaded with a toast.
//
// The error page is alternate HTML under the failed address, so the page's address stays what
// the user asked for; the bridge refuses every call of the view while it is shown, since that
// address may well be the wrapped site's.

#define G_LOG_DOMAIN "zorvane-recovery"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "page_globals.h"
#include "core/error_page.h"
#include "core/page_recovery.h"
#include "shell/load_recovery.h"
#include "shell/signal_connections.h"
#include "shell/window_verbs.h"
#include "util/js_string.h"

namespace zorvane::shell {

// A part of the window.
struct LoadRecovery : std::enable_shared_from_this<LoadRecovery> {
  explicit LoadRecovery(WebKitWebView* view) : view(view) {}
  LoadRecovery(const LoadRecovery&) = delete;
  LoadRecovery& operator=(const LoadRecovery&) = delete;
  ~LoadRecovery() {
    if (retry_timer != 0) g_source_remove(retry_timer);
  }

  WebKitWebView* view;  // the window's, which outlives this record

  // The error page: requested (its alternate HTML is loading) or shown, for `failed_address`.
  bool error_page_requested = false;
  bool error_page_shown = false;
  ErrorPageContent content;
  int attempt = 0;        // automatic retries of this address so far
  bool retrying = false;  // a load of the failed address is under way
  guint retry_timer = 0;

  std::optional<std::chrono::steady_clock::time_point> last_page_loss;
  bool toast_when_loaded = false;       // the page was reloaded after its process was lost
  SignalConnections connections{this};  // last: its handlers go first
};

namespace {

void cancel_retry(LoadRecovery& recovery) {
  if (recovery.retry_timer != 0) g_source_remove(std::exchange(recovery.retry_timer, 0));
}

// A new load of the failed address; the error page stays until it commits or fails again.
void retry_now(LoadRecovery& recovery) {
  cancel_retry(recovery);
  g_debug("loading %s again", recovery.content.address.c_str());
  recovery.retrying = true;
  webkit_web_view_load_uri(recovery.view, recovery.content.address.c_str());
}

gboolean on_retry_timer(gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  recovery.retry_timer = 0;
  // A load under way (the user's, or a retry) reports its own end, which schedules the next.
  if (recovery.error_page_shown && !webkit_web_view_is_loading(recovery.view)) {
    ++recovery.attempt;
    retry_now(recovery);
  }
  return G_SOURCE_REMOVE;
}

void schedule_retry(LoadRecovery& recovery) {
  cancel_retry(recovery);
  if (!retries_by_itself(recovery.content.problem)) return;
  auto delay = retry_delay(recovery.attempt);
  recovery.retry_timer = g_timeout_add_seconds(static_cast<guint>(delay.count()), guarded<on_retry_timer>, &recovery);
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  if (!available || !recovery.error_page_shown || !retries_by_itself(recovery.content.problem)) return;
  if (webkit_web_view_is_loading(recovery.view)) return;
  g_debug("the network is back");
  retry_now(recovery);
}

// Whether going back from an error page for `address` leads somewhere: the history behind the
// current page, or the current page itself when the error page will stand after it (a load of
// the same address replaces the current entry instead).
bool has_page_behind(const LoadRecovery& recovery, const std::string& address) {
  if (webkit_web_view_can_go_back(recovery.view)) return true;
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(recovery.view);
  WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(history);
  const char* current_address = current ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  return current_address != nullptr && address != current_address;
}

void show_error_page(LoadRecovery& recovery, ErrorPageContent content) {
  // The count starts again for another address; a page that commits resets it too.
  if (content.address != recovery.content.address) recovery.attempt = 0;
  // A retry that fails the same way keeps the page as it is, without a flash.
  if (!recovery.error_page_shown || content != recovery.content) {
    std::string html = render_error_page(content);
    recovery.error_page_requested = true;
    webkit_web_view_load_alternate_html(recovery.view, html.c_str(), content.address.c_str(), nullptr);
  }
  recovery.content = std::move(content);
  schedule_retry(recovery);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error, gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  const char* domain = g_quark_to_string(error->domain);
  // Our own error page was replaced before it showed; whatever replaced it reports for itself.
  recovery.error_page_requested = false;
  recovery.retrying = false;
  auto problem = classify_load_failure(domain, error->code);
  if (!problem) {
    g_debug("load of %s stopped on purpose (%s %d): the page stays", failing_uri, domain, error->code);
    // A retry stopped this way must not end the retrying.
    if (recovery.error_page_shown) schedule_retry(recovery);
    return TRUE;
  }
  g_debug("load of %s failed (%s %d): %s", failing_uri, domain, error->code, error->message);
  ErrorPageContent content{.problem = *problem, .address = failing_uri, .detail = error->message};
  content.offer_back = has_page_behind(recovery, content.address);
  show_error_page(recovery, std::move(content));
  return TRUE;
}

gboolean on_tls_errors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*, GTlsCertificateFlags errors,
                       gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  recovery.error_page_requested = false;
  recovery.retrying = false;
  g_debug("certificate of %s refused (flags %#x)", failing_uri, static_cast<unsigned>(errors));
  ErrorPageContent content;
  content.problem = PageProblem::Certificate;
  content.address = failing_uri;
  content.tls_flags = static_cast<unsigned>(errors);
  content.offer_back = has_page_behind(recovery, content.address);
  show_error_page(recovery, std::move(content));
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    recovery.retrying = false;
    recovery.error_page_shown = std::exchange(recovery.error_page_requested, false);
    if (!recovery.error_page_shown) {
      cancel_retry(recovery);
      recovery.attempt = 0;
    }
  } else if (event == WEBKIT_LOAD_FINISHED && recovery.toast_when_loaded && !recovery.error_page_requested) {
    recovery.toast_when_loaded = false;
    if (recovery.error_page_shown) return;
    std::string script = std::string(page_globals::toast) + "(" + js_string_literal(page_reloaded_toast()) + ");";
    run_page_script(view, script);
  }
}

gboolean retry_when_idle(gpointer data) {
  if (auto recovery = static_cast<std::weak_ptr<LoadRecovery>*>(data)->lock()) retry_now(*recovery);
  return G_SOURCE_REMOVE;
}

// Every reload of the error page (the page's own, a shortcut, the context menu, Try again)
// becomes a new load of the failed address: reloading the alternate HTML itself would bring
// back nothing. One asked for while such a load is under way is that load: Ctrl+R reaches the
// view on its press and the page's own shortcut on its release.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !recovery.error_page_shown) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_RELOAD) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (recovery.retrying) {
    g_debug("a reload of %s while it is loading again was dropped", recovery.content.address.c_str());
    return TRUE;
  }
  // Work-around, a deferral: WebKit reports the end of the reload ignored here (as a stopped
  // load) only after this decision has settled; the retry starts after that, so that end
  // cannot be taken for the retry's. Stays as long as an ignored navigation reports an end.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, guarded<retry_when_idle>,
                  new std::weak_ptr<LoadRecovery>(recovery.weak_from_this()),
                  [](gpointer data) { delete static_cast<std::weak_ptr<LoadRecovery>*>(data); });
  return TRUE;
}

// The page's own reload shortcut does not reach an error page, so the view takes the usual
// reload keys itself while one is shown: Ctrl+R (with or without Shift) and F5.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  if (!recovery.error_page_shown) return FALSE;
  GdkModifierType modifiers = shortcut_modifiers(event);
  guint key = gdk_keyval_to_lower(event->keyval);
  bool control = (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
  bool reload = (control && key == GDK_KEY_r) || (modifiers == 0 && key == GDK_KEY_F5);
  if (!reload) return FALSE;
  retry_now(recovery);
  return TRUE;
}

gboolean on_show_again(gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  recovery.retry_timer = 0;
  show_error_page(recovery, recovery.content);
  return G_SOURCE_REMOVE;
}

const char* loss_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was terminated";
  }
  return "ended";
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& recovery = *static_cast<LoadRecovery*>(data);
  auto now = std::chrono::steady_clock::now();
  auto response = respond_to_page_loss(recovery.last_page_loss, now);
  recovery.last_page_loss = now;
  bool on_error_page = recovery.error_page_shown || recovery.error_page_requested;
  // The document went with the process: nothing is shown now.
  recovery.error_page_shown = false;
  recovery.error_page_requested = false;
  recovery.toast_when_loaded = false;
  const char* current = webkit_web_view_get_uri(view);
  std::string address = on_error_page ? recovery.content.address : (current ? current : "");
  g_debug("the page process of %s %s", address.c_str(), loss_reason(reason));

  if (on_error_page && recovery.content.problem == PageProblem::Crashed) {
    // Even the error page lost its process: it comes back later, never in a tight loop.
    cancel_retry(recovery);
    auto delay = retry_delay(recovery.attempt++);
    recovery.retry_timer = g_timeout_add_seconds(static_cast<guint>(delay.count()), guarded<on_show_again>, &recovery);
  } else if (response == PageLossResponse::ShowErrorPage && !address.empty()) {
    ErrorPageContent content;
    content.problem = PageProblem::Crashed;
    content.address = address;
    content.offer_back = has_page_behind(recovery, content.address);
    show_error_page(recovery, std::move(content));
  } else if (on_error_page) {
    retry_now(recovery);
  } else {
    recovery.toast_when_loaded = true;
    webkit_web_view_reload(view);
  }
}

}  // namespace

void attach_load_recovery(Window& window) {
  WebKitWebView* view = window.view.get();
  window.load_recovery = std::make_shared<LoadRecovery>(view);
  SignalConnections& connections = window.load_recovery->connections;
  connections.connect(view, "load-failed", G_CALLBACK(guarded<on_load_failed>));
  connections.connect(view, "load-failed-with-tls-errors", G_CALLBACK(guarded<on_tls_errors>));
  connections.connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>));
  connections.connect(view, "decide-policy", G_CALLBACK(guarded<on_decide_policy>));
  connections.connect(view, "key-press-event", G_CALLBACK(guarded<on_key_press>));
  connections.connect(view, "web-process-terminated", G_CALLBACK(guarded<on_web_process_terminated>));
  connections.connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(guarded<on_network_changed>));
}

bool bridge_closed_by_error_page(const Window& window) {
  const LoadRecovery* recovery = window.load_recovery.get();
  return recovery != nullptr && (recovery->error_page_shown || recovery->error_page_requested);
}

}  // namespace zorvane::shell
