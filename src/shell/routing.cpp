// Where a view's navigations, new-window requests and opened links go. Mail and telephone
// addresses reach the desktop's default handler and the page stays; other addresses the web
// view cannot show are refused where they are asked for, instead of replacing the page with an
// error. A script's new window becomes a pop-up window of the application; a link asking for a
// new window is routed as an opened link. The context menu offers only entries that act.

#define G_LOG_DOMAIN "zorvane-routing"

#include <array>
#include <string>

#include "core/navigation_rules.h"
#include "shell/popup.h"
#include "shell/routing.h"
#include "shell/window_verbs.h"
#include "util/i18n.h"

namespace zorvane::shell {
namespace {

const char* request_uri(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// A link to another place goes where route_opened_link sends it; `view` follows the rest.
void follow_link(WebKitWebView* view, const std::string& link) {
  switch (route_opened_link(link, webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "")) {
    case LinkRoute::DefaultHandler: open_with_default_handler(GTK_WIDGET(view), link); break;
    case LinkRoute::InView: webkit_web_view_load_uri(view, link.c_str()); break;
    case LinkRoute::Refused: g_debug("a link with a scheme nothing here can show was not followed"); break;
  }
}

// --- Navigation policy --------------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto role = static_cast<ViewRole>(GPOINTER_TO_INT(data));
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = request_uri(action);
  switch (classify_address(uri)) {
    case AddressKind::Handoff:
      webkit_policy_decision_ignore(decision);
      open_with_default_handler(GTK_WIDGET(view), uri);
      return TRUE;
    case AddressKind::Refused:
      g_debug("a navigation to an address with a scheme nothing here can show was refused");
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case AddressKind::Engine: break;
  }
  // A pop-up has no page scripts to route its links: a link there to another host leaves for
  // the default browser, so the sign-in flow it holds stays.
  if (role == ViewRole::Popup && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    const char* page = webkit_web_view_get_uri(view);
    if (route_opened_link(uri, page ? page : "") == LinkRoute::DefaultHandler) {
      webkit_policy_decision_ignore(decision);
      open_with_default_handler(GTK_WIDGET(view), uri);
      return TRUE;
    }
  }
  return FALSE;
}

// --- New windows --------------------------------------------------------------------------

// The main window: a script's window.open becomes a pop-up that keeps its opener (or, without
// a size, goes to the default browser); a link, form or menu entry asking for a new window is
// followed as an opened link, so it can never replace the page with another site.
GtkWidget* on_create_from_main(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_OTHER) {
    return GTK_WIDGET(create_popup(*static_cast<Window*>(data), view, request_uri(action)));
  }
  follow_link(view, request_uri(action));
  return nullptr;
}

// A pop-up opens no further windows: what it asks to open goes to the default handler.
GtkWidget* on_create_from_popup(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  std::string uri = request_uri(action);
  if (is_web_address(uri) || classify_address(uri) == AddressKind::Handoff) {
    open_with_default_handler(GTK_WIDGET(view), uri);
  } else {
    g_debug("a pop-up's request for a window without a web address was refused");
  }
  return nullptr;
}

// --- Context menu -------------------------------------------------------------------------

constexpr const char* open_outside_action = "open-outside";

void on_open_outside(GSimpleAction*, GVariant* parameter, gpointer view) {
  open_with_default_handler(GTK_WIDGET(view), g_variant_get_string(parameter, nullptr));
}

WebKitContextMenuItem* open_outside_item(WebKitWebView* view, const char* label, const char* address) {
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new(open_outside_action, G_VARIANT_TYPE_STRING));
  g_signal_connect_object(action.get(), "activate", G_CALLBACK(guarded<on_open_outside>), view, GConnectFlags{});
  return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), label, g_variant_new_string(address));
}

// The engine's "Open ... in New Window" entries, each with the address it opens and the entry
// that takes its place when that is a web address.
struct NewWindowEntry {
  WebKitContextMenuAction action;
  const char* (*address)(WebKitHitTestResult*);
  const char* replacement;
};

const std::array<NewWindowEntry, 5> new_window_entries = {{
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, webkit_hit_test_result_get_link_uri,
     N_("Open Link in Browser")},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, webkit_hit_test_result_get_image_uri,
     N_("Open Image in Browser")},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, webkit_hit_test_result_get_media_uri,
     N_("Open Video in Browser")},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, webkit_hit_test_result_get_media_uri,
     N_("Open Audio in Browser")},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, nullptr, nullptr},
}};

// The entry that replaces `item` (null to keep it), or `remove` set to drop it.
WebKitContextMenuItem* replacement_for(WebKitWebView* view, WebKitContextMenuItem* item, WebKitHitTestResult* hit,
                                       bool& remove) {
  WebKitContextMenuAction stock = webkit_context_menu_item_get_stock_action(item);
  if (stock == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK) {
    const char* link = webkit_hit_test_result_get_link_uri(hit);
    const char* page = webkit_web_view_get_uri(view);
    switch (route_opened_link(link ? link : "", page ? page : "")) {
      case LinkRoute::InView: return nullptr;
      case LinkRoute::DefaultHandler:
        // The engine's own entry would show the other site in the window.
        return is_web_address(link) ? open_outside_item(view, _("Open Link"), link) : nullptr;
      case LinkRoute::Refused: remove = true; return nullptr;
    }
  }
  for (const auto& entry : new_window_entries) {
    if (entry.action != stock) continue;
    const char* address = entry.address ? entry.address(hit) : nullptr;
    if (address != nullptr && is_web_address(address)) return open_outside_item(view, _(entry.replacement), address);
    remove = true;
    return nullptr;
  }
  return nullptr;
}

gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  // Walk a copy: the menu's own list changes as entries are replaced.
  g_autoptr(GList) items = g_list_copy(webkit_context_menu_get_items(menu));
  guint position = 0;
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(node->data);
    bool remove = false;
    WebKitContextMenuItem* replacement = replacement_for(view, item, hit, remove);
    if (replacement != nullptr) {
      webkit_context_menu_insert(menu, replacement, static_cast<gint>(position));
      webkit_context_menu_remove(menu, item);
      ++position;
    } else if (remove) {
      webkit_context_menu_remove(menu, item);
    } else {
      ++position;
    }
  }
  return FALSE;
}

}  // namespace

void attach_routing(WebKitWebView* view, ViewRole role, Window* main_window) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(guarded<on_decide_policy>),
                   GINT_TO_POINTER(static_cast<int>(role)));
  if (role == ViewRole::Main) {
    g_signal_connect(view, "create", G_CALLBACK(guarded<on_create_from_main>), main_window);
    // The web inspector is for someone building an app for their site, not for its users.
    if (g_strcmp0(g_getenv("ZORVANE_INSPECTOR"), "1") == 0) {
      webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
    }
  } else {
    g_signal_connect(view, "create", G_CALLBACK(guarded<on_create_from_popup>), nullptr);
  }
  g_signal_connect(view, "context-menu", G_CALLBACK(guarded<on_context_menu>), nullptr);
}

}  // namespace zorvane::shell
