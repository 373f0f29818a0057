// The tray icon: a StatusNotifierItem with a com.canonical.dbusmenu menu, exported over GDBus on
// the application's session bus connection. Written against the two D-Bus interfaces rather
// than libayatana-appindicator3: that library falls back to an XEmbed icon where no watcher
// runs and registers without asking whether a host shows anything, while here the icon exists
// only while a StatusNotifierWatcher reports a host, every bus call is asynchronous, and the
// icon is drawn from the embedded image with the unread count on it, no file or extra library.
//
// The item registers with the watcher by its object path (the watcher takes the sender's
// unique name), as every current host accepts. It is "shown" once the watcher has taken it and
// says a host is registered; the watcher or its last host going away takes it down, and a
// window put away to it comes back, minimised.

#define G_LOG_DOMAIN "zorvane-tray"

#include <cairo.h>

#include <cmath>

#include "core/tray_menu.h"
#include "shell/app_state.h"
#include "shell/bus_name_watch.h"
#include "shell/start_at_login.h"
#include "shell/tray.h"
#include "shell/unread_badge.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {

namespace {

// Names of the watcher, the item and the menu on the bus. The item and menu paths are the ones
// exported below and the ones the watcher and hosts are given.
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* menu_path = "/MenuBar";
// A watcher that does not answer within this long counts as no tray: a start with --hidden
// then shows the window minimised instead of waiting.
constexpr int call_timeout_milliseconds = 5000;
// Each pixmap is sent at both sizes; the host picks the one that suits its panel.
constexpr int icon_sizes[] = {24, 48};

// The StatusNotifierItem interface that on_item_call and on_item_property serve; export_object
// registers its first interface.
constexpr const char* item_xml = R"XML(<node><interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface></node>)XML";

// The dbusmenu interface that on_menu_call and on_menu_property serve.
constexpr const char* menu_xml = R"XML(<node><interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
    <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
    <arg name="propertyNames" type="as" direction="in"/>
    <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
  </method>
  <method name="GetGroupProperties">
    <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
    <arg name="properties" type="a(ia{sv})" direction="out"/>
  </method>
  <method name="GetProperty">
    <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
    <arg name="value" type="v" direction="out"/>
  </method>
  <method name="Event">
    <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
    <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
  </method>
  <method name="EventGroup">
    <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <method name="AboutToShow">
    <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
  </method>
  <method name="AboutToShowGroup">
    <arg name="ids" type="ai" direction="in"/>
    <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated">
    <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
  </signal>
  <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
  <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
</interface></node>)XML";

}  // namespace

// The tray's state, created by start_tray only when both objects are exported. Every function here
// checks app.tray before using it, except the watcher callbacks, which run only while the name
// watch made in start_tray exists.
struct Tray {
  AppState* app = nullptr;  // the application owns the tray
  GRef<GDBusConnection> bus;
  guint item_object = 0;
  guint menu_object = 0;
  BusNameWatch watcher;
  std::string watcher_owner;  // the watcher's unique name while it runs
  // Subscription ids for the watcher's host signals; 0 means not subscribed.
  guint host_registered = 0;
  guint host_unregistered = 0;
  // Bumped whenever the watcher goes or comes: answers to calls made before are dropped.
  std::uint64_t generation = 0;
  bool registered = false;  // the current watcher holds the item
  bool shown = false;       // ... and reports a host
  bool settled = false;     // whether there is a tray has been found out at least once
  // Sent with LayoutUpdated and GetLayout, so a host can tell a stale layout from the current one.
  std::uint32_t menu_revision = 1;
  TrayMenuState menu;
  GRef<GdkPixbuf> icon;

  // Unregisters only the objects that were exported; an id of 0 means the export failed.
  ~Tray() {
    unsubscribe();
    if (item_object != 0) g_dbus_connection_unregister_object(bus.get(), item_object);
    if (menu_object != 0) g_dbus_connection_unregister_object(bus.get(), menu_object);
  }
  // std::exchange zeroes each id as it is dropped, so calling this twice, from the watcher
  // callbacks and then from the destructor, unsubscribes each id only once.
  void unsubscribe() {
    if (host_registered != 0) g_dbus_connection_signal_unsubscribe(bus.get(), std::exchange(host_registered, 0));
    if (host_unregistered != 0) g_dbus_connection_signal_unsubscribe(bus.get(), std::exchange(host_unregistered, 0));
  }
};

namespace {

// Broadcasts with no destination. A failed send is only logged, because the host reads the
// properties again at its next change.
void emit(Tray& tray, const char* path, const char* interface, const char* signal, GVariant* parameters) {
  g_autoptr(GError) error = nullptr;
  if (!g_dbus_connection_emit_signal(tray.bus.get(), nullptr, path, interface, signal, parameters, &error)) {
    g_debug("the tray's %s signal was not sent: %s", signal, error->message);
  }
}

// An unchanged state sends nothing. Otherwise the revision goes up, from 1 to 2 at the first
// change, and the host is told to fetch the layout again from the root.
void update_menu(Tray& tray, TrayMenuState state) {
  if (state == tray.menu) return;
  tray.menu = state;
  ++tray.menu_revision;
  emit(tray, menu_path, menu_interface, "LayoutUpdated", g_variant_new("(ui)", tray.menu_revision, tray_menu_root));
}

// Rebuilds the menu's state from the main window's visibility and the start-at-login state. It is
// called from the window's signals, from start_at_login and before every menu call.
void refresh_menu(AppState& app) {
  if (!app.tray) return;
  WindowRef window = main_window(app);
  update_menu(*app.tray, TrayMenuState{.window_shown = window && is_shown(window->window.get()),
                                       .start_at_login = start_at_login_state(app)});
}

// A window put away to a tray that has gone comes back, minimised, so it is never left
// without a way back.
void bring_back_put_away_windows(AppState& app) {
  // Only a main window hidden by put_window_away returns. A visible one is left as it is.
  WindowRef window = main_window(app);
  if (!window || !window->put_away || gtk_widget_get_visible(GTK_WIDGET(window->window.get()))) return;
  g_debug("no tray: the window comes back minimised");
  window->put_away = false;
  // Iconified before being shown, so the window maps minimised rather than flashing up first.
  gtk_window_iconify(window->window.get());
  gtk_widget_show(GTK_WIDGET(window->window.get()));
}

// --- Work-around: GTK 3 forgets a hidden window's place ------------------------------------
// GTK lets the window manager place a hidden window anew when it shows again; given back as
// the hidden window's position, its place is where the window shows again and what the window
// state records at the exit. Can go with a toolkit that keeps the place of a hidden window.
void hide_keeping_place(GtkWindow* window) {
  // The position must be read before the hide, because the point is to give the same place back
  // afterwards.
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  gtk_widget_hide(GTK_WIDGET(window));
  gtk_window_move(window, x, y);
}

// --- End of the work-around ---------------------------------------------------------------

void set_shown(Tray& tray, bool shown) {
  // Every answer about the tray, yes or no, settles it. That is what put_away_at_start waits for.
  tray.settled = true;
  if (tray.shown != shown) g_debug("tray icon %s", shown ? "shown" : "gone");
  tray.shown = shown;
  if (!shown) bring_back_put_away_windows(*tray.app);
}

// --- The icon -------------------------------------------------------------------------------

// The icon at `size` pixels with the badge drawn at its lower right: a red disc with the count.
GVariant* icon_pixmap(const GdkPixbuf* icon, int size, const std::string& label) {
  // Drawn on a transparent surface. Without an icon, or if scaling fails, only the badge appears.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  if (icon != nullptr) {
    g_autoptr(GdkPixbuf) scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR);
    if (scaled) {
      gdk_cairo_set_source_pixbuf(cr, scaled, 0, 0);
      cairo_paint(cr);
    }
  }
  if (!label.empty()) {
    cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Labels of three or more characters get the smaller font so they fit. At size 24, "3" is set
    // at 10.56 px and "100" at 8.16 px.
    double font = size * (label.size() > 2 ? 0.34 : 0.44);
    cairo_set_font_size(cr, font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    // The badge is 56% of the icon high and at least as wide, widening with the text plus padding.
    // At size 24: height 13.44, radius 6.72, and width is the larger of 13.44 and the advance plus
    // 4.8. It sits flush in the lower right corner.
    double height = size * 0.56;
    double width = std::max(height, extents.x_advance + size * 0.2);
    double x = size - width;
    double y = size - height;
    double r = height / 2;
    cairo_new_path(cr);
    // The left half circle from bottom to top, then the right one from top to bottom, joined by
    // close_path: a circle when width equals height, otherwise a pill.
    cairo_arc(cr, x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
    cairo_arc(cr, x + width - r, y + r, r, 3 * M_PI / 2, M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.85, 0.19, 0.15);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // Centres the text's ink box in the pill. The bearings are subtracted because cairo places
    // text by its origin, not by its ink box.
    cairo_move_to(cr, x + (width - extents.x_advance) / 2 - extents.x_bearing,
                  y + (height - extents.height) / 2 - extents.y_bearing);
    cairo_show_text(cr, label.c_str());
  }
  cairo_destroy(cr);
  // Flushes pending drawing to memory before the raw pixel data is read.
  cairo_surface_flush(surface);

  // Cairo's pixels are premultiplied, in the machine's byte order; the item's are ARGB in
  // network byte order, not premultiplied.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  std::vector<guint8> argb;
  argb.reserve(static_cast<std::size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    // Rows are stride bytes apart, which may be more than size * 4. Each pixel read as a native
    // 32-bit word has alpha in its top byte whatever the byte order.
    const auto* pixels = reinterpret_cast<const guint32*>(data + row * stride);
    for (int column = 0; column < size; ++column) {
      guint32 pixel = pixels[column];
      guint32 alpha = pixel >> 24;
      auto channel = [&](int shift) {
        guint32 value = (pixel >> shift) & 0xff;
        // Undoes premultiplication with rounding, clamped to 255; fully transparent pixels become
        // 0. For alpha 128 and a stored 64: (64*255 + 64) / 128 = 128.
        return static_cast<guint8>(alpha == 0 ? 0 : std::min<guint32>(255, (value * 255 + alpha / 2) / alpha));
      };
      // Appended as A, R, G, B bytes, which is ARGB32 in network byte order.
      argb.insert(argb.end(), {static_cast<guint8>(alpha), channel(16), channel(8), channel(0)});
    }
  }
  cairo_surface_destroy(surface);
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  return g_variant_new("(ii@ay)", size, size, bytes);
}

// The badge label is taken once from the current unread badge and drawn into every size.
GVariant* icon_pixmaps(const Tray& tray) {
  std::string label = icon_badge_label(current_unread_badge(*tray.app));
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (int size : icon_sizes) g_variant_builder_add_value(&pixmaps, icon_pixmap(tray.icon.get(), size, label));
  return g_variant_builder_end(&pixmaps);
}

// An empty image or one that fails to decode gives an empty reference, and the icon then shows
// only the badge.
GRef<GdkPixbuf> load_icon(std::span<const unsigned char> png) {
  if (png.empty()) return {};
  auto loader = GRef<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new());
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) ||
      !gdk_pixbuf_loader_close(loader.get(), &error)) {
    g_warning("the tray icon has no picture: %s", error->message);
    return {};
  }
  // share, because the loader keeps its own reference to the pixbuf and drops it when loader is
  // released on return.
  return GRef<GdkPixbuf>::share(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

// --- The item's and the menu's D-Bus objects --------------------------------------------------

Tray* tray_of(gpointer data) {
  // Object callbacks get the AppState as their data (see export_object). The tray is found through
  // it and may be null.
  auto* app = static_cast<AppState*>(data);
  return app->tray.get();
}

// For a click on the icon: the window is put away only when it is shown and active, so a click on
// a window hidden behind others raises it instead.
void toggle_window(AppState& app) {
  WindowRef window = main_window(app);
  if (!window) return;
  if (is_shown(window->window.get()) && gtk_window_is_active(window->window.get())) {
    put_window_away(*window);
  } else {
    present_window(*window);
  }
}

// The menu's toggle puts the window away whenever it is shown, active or not. With no main window
// the toggle does nothing.
void carry_out(AppState& app, TrayAction action) {
  switch (action) {
    case TrayAction::ToggleWindow: {
      WindowRef window = main_window(app);
      if (window && is_shown(window->window.get())) {
        put_window_away(*window);
      } else if (window) {
        present_window(*window);
      }
      break;
    }
    case TrayAction::ToggleStartAtLogin: toggle_start_at_login(app); break;
    case TrayAction::Quit: request_exit(AppHandle{app.shared_from_this()}); break;
  }
}

void on_item_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                  GDBusMethodInvocation* invocation, gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  // Replied to before acting, so the host never waits on window work. Every method, Scroll and
  // ContextMenu included, gets an empty reply.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The menu is the host's to show (ItemIsMenu is false, Menu is given); scrolling means nothing
  // here.
  if (g_strcmp0(method, "Activate") == 0) toggle_window(app);
  if (g_strcmp0(method, "SecondaryActivate") == 0) {
    if (WindowRef window = main_window(app)) present_window(*window);
  }
}

// Values are computed at each read from the current badge and settings. The title is shared by
// Title and the tooltip. IconName is empty so hosts use IconPixmap, and IconPixmap without a tray
// falls through to the unknown-property error.
GVariant* on_item_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                           GError** error, gpointer data) {
  Tray* tray = tray_of(data);
  AppState& app = *static_cast<AppState*>(data);
  const UnreadBadge& badge = current_unread_badge(app);
  std::string title = tray_title(app.settings.product_name, badge);
  std::string_view name = property;
  if (name == "Category") return g_variant_new_string("Communications");
  if (name == "Id") return g_variant_new_string(app.settings.application_id.c_str());
  if (name == "Title") return g_variant_new_string(title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconName") return g_variant_new_string("");
  if (name == "IconPixmap" && tray) return icon_pixmaps(*tray);
  if (name == "ToolTip") {
    std::string body = tray_tooltip_body(badge);
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), title.c_str(),
                         body.c_str());
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menu_path);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

void return_unknown_item(GDBusMethodInvocation* invocation, int id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", id);
}

// Serves dbusmenu. Item ids, layout and properties come from tray_menu_layout and
// tray_menu_item_properties over tray->menu. Unknown ids get InvalidArgs.
void on_menu_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer data) {
  AppState& app = *static_cast<AppState*>(data);
  Tray* tray = tray_of(data);
  if (tray == nullptr) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "the tray is gone");
    return;
  }
  // Refreshed first so each answer reflects the current window and entry. A change found here also
  // bumps the revision and sends LayoutUpdated.
  refresh_menu(app);
  const std::string& name = app.settings.product_name;
  std::string_view call = method;
  if (call == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = -1;
    // The property-name filter is skipped (null); items are always sent with the properties
    // tray_menu_* gives them.
    g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
    GVariant* layout = tray_menu_layout(tray->menu, name, tray->menu_revision, parent, depth);
    if (!layout) return return_unknown_item(invocation, parent);
    g_dbus_method_invocation_return_value(invocation, layout);
  } else if (call == "GetGroupProperties") {
    g_autoptr(GVariantIter) ids = nullptr;
    g_variant_get(parameters, "(aias)", &ids, nullptr);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) {
      if (GVariant* properties = tray_menu_item_properties(tray->menu, name, id)) {
        g_variant_builder_add(&found, "(i@a{sv})", id, properties);
      }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
  } else if (call == "GetProperty") {
    gint32 id = 0;
    const char* key = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &key);
    g_autoptr(GVariant) properties = tray_menu_item_properties(tray->menu, name, id);
    if (properties) g_variant_ref_sink(properties);
    g_autoptr(GVariant) value = properties ? g_variant_lookup_value(properties, key, nullptr) : nullptr;
    if (!value) return return_unknown_item(invocation, id);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  } else if (call == "Event") {
    gint32 id = 0;
    const char* event = nullptr;
    // Unknown ids are refused before the reply. For known ones the reply goes first, so an action
    // such as Quit runs after the host has its answer.
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (!tray_menu_has_item(id)) return return_unknown_item(invocation, id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (auto action = tray_menu_event(id, event)) carry_out(app, *action);
  } else if (call == "EventGroup") {
    g_autoptr(GVariantIter) events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    std::vector<TrayAction> actions;
    gint32 id = 0;
    const char* event = nullptr;
    // Unknown ids are reported in idErrors, yet their events still go to tray_menu_event. The
    // collected actions run in order only after the reply is sent.
    while (g_variant_iter_next(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      if (!tray_menu_has_item(id)) g_variant_builder_add(&errors, "i", id);
      if (auto action = tray_menu_event(id, event)) actions.push_back(*action);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    for (TrayAction action : actions) carry_out(app, action);
  } else if (call == "AboutToShow") {
    // False: the layout never needs refreshing before showing, since every change is announced
    // through LayoutUpdated.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (call == "AboutToShowGroup") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                          method);
  }
}

GVariant* on_menu_property(GDBusConnection*, const char*, const char*, const char*, const char* property,
                           GError** error, gpointer) {
  std::string_view name = property;
  // Version 3 of the dbusmenu protocol is what GetLayout's (ia{sv}av) answer and the methods above
  // follow.
  if (name == "Version") return g_variant_new_uint32(3);
  if (name == "TextDirection") return g_variant_new_string("ltr");
  if (name == "Status") return g_variant_new_string("normal");
  if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

// Returns the registration id, or 0 if the XML does not parse or the path cannot be registered.
// start_tray treats either 0 as no tray.
guint export_object(Tray& tray, const char* xml, const char* path, GDBusInterfaceMethodCallFunc on_call,
                    GDBusInterfaceGetPropertyFunc on_property) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(xml, &error);
  if (!node) {
    g_warning("the tray's interface does not parse: %s", error->message);
    return 0;
  }
  const GDBusInterfaceVTable vtable{on_call, on_property, nullptr, {}};
  guint id =
      g_dbus_connection_register_object(tray.bus.get(), path, node->interfaces[0], &vtable, tray.app, nullptr, &error);
  if (id == 0) g_warning("the tray's object %s was not exported: %s", path, error->message);
  return id;
}

// --- Following the watcher --------------------------------------------------------------------

// What an answer from the watcher needs to find its tray, if it is still the tray's concern.
struct WatcherCall {
  std::weak_ptr<AppState> app;
  std::uint64_t generation;
};

// Locks the application and compares generations. An answer to a call made at generation 3 is
// dropped once the watcher has vanished or reappeared and the count reads 4.
Tray* current(const WatcherCall& call, std::shared_ptr<AppState>& app) {
  app = call.app.lock();
  if (!app || !app->tray || app->tray->generation != call.generation) return nullptr;
  return app->tray.get();
}

void call_watcher(Tray& tray, const char* interface, const char* method, GVariant* parameters,
                  GAsyncReadyCallback done) {
  // Addressed to the watcher's unique name, so a call never reaches a later watcher, and
  // NO_AUTO_START keeps the call from starting one by activation. The WatcherCall allocated here
  // is freed by WatcherAnswer.
  g_dbus_connection_call(tray.bus.get(), tray.watcher_owner.c_str(), watcher_path, interface, method, parameters,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_milliseconds, nullptr, done,
                         new WatcherCall{tray.app->weak_from_this(), tray.generation});
}

// The watcher's answer to a call_watcher call: the reply or the error, and the tray it is
// for, none when the application has ended or the watcher has changed since.
struct WatcherAnswer {
  std::shared_ptr<AppState> app;
  Tray* tray = nullptr;
  GVariant* reply = nullptr;
  GError* error = nullptr;
  // The call is always finished, freeing the result and keeping any error, even when the answer
  // turns out to be stale and tray is null.
  WatcherAnswer(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<WatcherCall> call(static_cast<WatcherCall*>(data));
    reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    tray = current(*call, app);
  }
  ~WatcherAnswer() {
    if (reply) g_variant_unref(reply);
    if (error) g_error_free(error);
  }
  WatcherAnswer(const WatcherAnswer&) = delete;
  WatcherAnswer& operator=(const WatcherAnswer&) = delete;
};

// A refused registration counts as no tray, which brings back any window put away to it.
void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  WatcherAnswer answer(source, result, data);
  Tray* tray = answer.tray;
  GError* error = answer.error;
  if (!tray) return;
  if (!answer.reply) {
    g_warning("the tray icon was not taken by the tray: %s", error->message);
    set_shown(*tray, false);
    return;
  }
  tray->registered = true;
  set_shown(*tray, true);
}

// The host flag arrives as a variant inside (v). A failed call or a non-boolean value counts as no
// host. With a host, the item is registered first if the current watcher does not yet hold it, and
// it is shown only once that registration answers.
void on_host_answer(GObject* source, GAsyncResult* result, gpointer data) {
  WatcherAnswer answer(source, result, data);
  Tray* tray = answer.tray;
  GError* error = answer.error;
  if (!tray) return;
  gboolean host = FALSE;
  if (answer.reply) {
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(answer.reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) host = g_variant_get_boolean(value);
  } else {
    g_debug("the tray watcher did not say whether it has a host: %s", error->message);
  }
  if (!host) {
    g_debug("the tray watcher has no host");
    set_shown(*tray, false);
  } else if (tray->registered) {
    set_shown(*tray, true);
  } else {
    call_watcher(*tray, watcher_name, "RegisterStatusNotifierItem", g_variant_new("(s)", item_path),
                 guarded<on_registered>);
  }
}

// Asks the watcher whether it has a host rather than trusting the signals, whose names say only
// that something changed.
void ask_for_host(Tray& tray) {
  call_watcher(tray, "org.freedesktop.DBus.Properties", "Get",
               g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), guarded<on_host_answer>);
}

// Both host signals lead to the same fresh question. The tray may already be gone.
void on_hosts_changed(GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant*,
                      gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  if (!app.tray) return;
  g_debug("tray watcher: %s", signal);
  ask_for_host(*app.tray);
}

// A new owner bumps the generation so answers meant for the old watcher are dropped. It also
// re-subscribes with the new owner as sender, so signals from an earlier watcher are no longer
// received.
void on_watcher_appeared(GDBusConnection*, const char*, const char* owner, gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  Tray& tray = *app.tray;
  ++tray.generation;
  tray.registered = false;
  tray.watcher_owner = owner;
  tray.unsubscribe();
  for (auto [signal, id] : {std::pair{"StatusNotifierHostRegistered", &tray.host_registered},
                            std::pair{"StatusNotifierHostUnregistered", &tray.host_unregistered}}) {
    *id = g_dbus_connection_signal_subscribe(tray.bus.get(), owner, watcher_name, signal, watcher_path, nullptr,
                                             G_DBUS_SIGNAL_FLAGS_NONE, guarded<on_hosts_changed>, &app, nullptr);
  }
  g_debug("tray watcher %s appeared", owner);
  ask_for_host(tray);
}

// Also runs when the watch starts and the name has no owner. settled then becomes true, and a
// window put away at start comes back minimised.
void on_watcher_vanished(GDBusConnection*, const char*, gpointer data) {
  auto& app = *static_cast<AppState*>(data);
  Tray& tray = *app.tray;
  ++tray.generation;
  tray.registered = false;
  tray.watcher_owner.clear();
  tray.unsubscribe();
  g_debug("no tray watcher");
  set_shown(tray, false);
}

// Keeps the menu's window item in step with the window being hidden or shown.
void on_window_visible(GObject*, GParamSpec*, gpointer data) {
  refresh_menu(*static_cast<AppState*>(data));
}

// Follows minimising and restoring, for the same reason. FALSE lets other handlers see the event.
gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data) {
  refresh_menu(*static_cast<AppState*>(data));
  return FALSE;
}

}  // namespace

// With no GApplication or no bus connection, app.tray stays null and every function here returns
// early.
void start_tray(AppState& app) {
  GDBusConnection* bus = app.application ? g_application_get_dbus_connection(G_APPLICATION(app.application)) : nullptr;
  if (bus == nullptr) {
    g_debug("no session bus: no tray icon");
    return;
  }
  app.tray = std::make_shared<Tray>();
  Tray& tray = *app.tray;
  tray.app = &app;
  tray.bus = GRef<GDBusConnection>::share(bus);
  tray.icon = load_icon(app.settings.icon_png);
  tray.menu.start_at_login = start_at_login_state(app);
  tray.item_object = export_object(tray, item_xml, item_path, guarded<on_item_call>, guarded<on_item_property>);
  tray.menu_object = export_object(tray, menu_xml, menu_path, guarded<on_menu_call>, guarded<on_menu_property>);
  // If either export failed, the tray is dropped; its destructor unregisters the one that
  // succeeded.
  if (tray.item_object == 0 || tray.menu_object == 0) {
    app.tray.reset();
    return;
  }
  // Watching starts only after both objects exist, so a watcher that answers at once can already
  // query them.
  tray.watcher.id =
      g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE, guarded<on_watcher_appeared>,
                                     guarded<on_watcher_vanished>, &app, nullptr);
}

bool tray_shown(const AppState& app) {
  return app.tray && app.tray->shown;
}

// A window made while there is no tray gets no handlers and never refreshes the menu.
void attach_tray(Window& window) {
  AppState& app = *window.app;
  if (!app.tray) return;
  GtkWidget* widget = GTK_WIDGET(window.window.get());
  g_signal_connect(widget, "notify::visible", G_CALLBACK(guarded<on_window_visible>), &app);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(guarded<on_window_state>), &app);
}

// These signals carry no values; the host reads Title, ToolTip and IconPixmap again, and those are
// recomputed from the current badge.
void tray_badge_changed(AppState& app) {
  if (!app.tray) return;
  for (const char* signal : {"NewTitle", "NewToolTip", "NewIcon"}) {
    emit(*app.tray, item_path, item_interface, signal, nullptr);
  }
}

void tray_start_at_login_changed(AppState& app) {
  refresh_menu(app);
}

void put_window_away(Window& window) {
  GtkWindow* gtk = window.window.get();
  // Without a shown tray the window is minimised rather than hidden, so it can always be reached
  // again.
  if (!tray_shown(*window.app)) {
    gtk_window_iconify(gtk);
    return;
  }
  window.put_away = true;
  hide_keeping_place(gtk);
}

// Marks the window for bring_back_put_away_windows before the tray is known. Once the tray is
// settled and not shown, that call un-hides it; while the tray is unsettled, set_shown(false) does
// so later.
void put_away_at_start(Window& window) {
  window.put_away = true;
  // Until the tray answers the window stays hidden; without a tray (none configured, no bus,
  // no watcher or host) it comes back minimised at once.
  const auto& tray = window.app->tray;
  if (!tray || (tray->settled && !tray->shown)) bring_back_put_away_windows(*window.app);
}

}  // namespace zorvane::shell
