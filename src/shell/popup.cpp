// Pop-up windows: a page's sized window.open (a sign-in flow, typically) opens a small window of
// the application above the main window. Its view is related to the opener's, so the pop-up's
// page keeps `window.opener` and can post its result back. The page bridge refuses every call
// from it, it is no window of the shell's (not found by label, not saved in the window state),
// and it goes away when its page calls window.close() or the user closes it. A window.open
// without a size is no pop-up: its address goes to the default browser.

#define G_LOG_DOMAIN "zorvane-popup"

#include <string>

#include "core/navigation_rules.h"
#include "shell/app_state.h"
#include "shell/bridge.h"
#include "shell/notifications.h"
#include "shell/popup.h"
#include "shell/routing.h"
#include "shell/spelling.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

GdkRectangle work_area_near(GtkWindow* window) {
  GdkRectangle area{0, 0, 0, 0};
  GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  GdkDisplay* display = window ? gtk_widget_get_display(GTK_WIDGET(window)) : gdk_display_get_default();
  GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
  if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

// The page has set up the pop-up's features by now: size it and show it.
void on_ready_to_show(WebKitWebView* view, gpointer data) {
  auto* popup = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  GdkRectangle requested{0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &requested);
  if (requested.width <= 0 && requested.height <= 0) {
    const auto& address = *static_cast<const std::string*>(data);
    if (is_web_address(address) || classify_address(address) == AddressKind::Handoff) {
      open_with_default_handler(GTK_WIDGET(view), address);
    } else {
      g_debug("a new window without a size or a web address was not opened");
    }
    gtk_widget_destroy(GTK_WIDGET(popup));
    return;
  }
  GdkRectangle area = work_area_near(gtk_window_get_transient_for(popup));
  PopupSize size = popup_size(requested.width, requested.height, area.width, area.height);
  gtk_window_set_default_size(popup, size.width, size.height);
  show_and_present(popup);
}

// window.close() from the pop-up's page.
void on_close(WebKitWebView* view, gpointer) {
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

// The pop-up shows its page's title, and the product's name while there is none.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* title = webkit_web_view_get_title(view);
  const char* fallback = static_cast<const char*>(data);
  gtk_window_set_title(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))),
                       title != nullptr && *title != '\0' ? title : fallback);
}

}  // namespace

WebKitWebView* create_popup(Window& opener, WebKitWebView* related, std::string address) {
  // The engine runs the opener's page scripts in a related view whatever its content manager;
  // with the bridge refused they leave routing to the shell.
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_transient_for(GTK_WINDOW(window), opener.window.get());
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  const char* product_name = opener.app->settings.product_name.c_str();  // the application outlives its windows
  gtk_window_set_title(GTK_WINDOW(window), product_name);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));  // the window owns the view from here
  gtk_widget_show(GTK_WIDGET(view));

  g_signal_connect_data(
      view, "ready-to-show", G_CALLBACK(guarded<on_ready_to_show>), new std::string(std::move(address)),
      [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags{});
  g_signal_connect(view, "close", G_CALLBACK(guarded<on_close>), nullptr);
  g_signal_connect(view, "notify::title", G_CALLBACK(guarded<on_title_changed>), const_cast<char*>(product_name));
  refuse_bridge(view, "the page bridge is not available in pop-up windows");
  attach_routing(view, ViewRole::Popup, nullptr);
  refuse_notifications(view);
  enable_spell_checking_on_first_input(view);
  return view;
}

}  // namespace zorvane::shell
