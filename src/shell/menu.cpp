// The application menu on GTK: a menu bar above the web view, its shortcuts bound to the
// window, and the standard items' actions.

#define G_LOG_DOMAIN "zorvane-menu"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/menu_items.h"
#include "shell/app_state.h"
#include "shell/menu.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

// Merges several lambdas into one visitor: each lambda's call operator is pulled in, so std::visit
// in on_item_activate picks the lambda that matches the entry's alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// C++20 deduces this by itself; the guide is for tools that read the code as clang 14 does.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Made on the heap for each clickable item and deleted by the activate handler's destroy notify.
// Both pointers are locked when the item is activated, so a click that arrives after the
// application or the window is gone does nothing.
struct ItemAction {
  // Weak: the window owns its menu, and the application owns its windows.
  std::weak_ptr<AppState> app;
  std::weak_ptr<Window> window;
  MenuEntry entry;
};

// A key and its modifier masks. on_key_press compares these against a pressed key lowered with
// gdk_keyval_to_lower and shortcut_modifiers.
struct Shortcut {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};

// One item of the menu, with everything checked before any widget is made.
struct PlannedItem {
  MenuEntry entry;
  std::string title;
  bool sensitive = true;
  bool page_first = false;
  std::optional<Shortcut> shortcut;
};

// Parses the text, looks up the key name as a GDK keyval and maps each flag to its mask; for
// example, control plus shift gives GDK_CONTROL_MASK | GDK_SHIFT_MASK. A key name GDK does not
// know (VoidSymbol or 0), or a combination GTK refuses, fails instead of binding nothing.
Outcome<Shortcut> to_shortcut(std::string_view text) {
  auto parsed = parse_accelerator(text);
  if (!parsed) return Failure{parsed.failure()};
  const Accelerator& accelerator = parsed.value();
  Shortcut shortcut{.key = gdk_keyval_from_name(accelerator.key.c_str())};
  int modifiers = 0;
  if (accelerator.control) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
  if (accelerator.super) modifiers |= GDK_SUPER_MASK;
  shortcut.modifiers = GdkModifierType(modifiers);
  if (shortcut.key == GDK_KEY_VoidSymbol || shortcut.key == 0 ||
      !gtk_accelerator_valid(shortcut.key, shortcut.modifiers)) {
    return Failure{"the shortcut \"" + std::string(text) + "\" cannot be bound on this desktop"};
  }
  return shortcut;
}

// Native items take their title, sensitivity, page_first flag and accelerator from
// native_item_look. Custom items take their own title and accelerator. Separators keep the
// defaults, with no title and no shortcut. A shortcut failure is reported with the item's title in
// front.
Outcome<PlannedItem> plan_item(const MenuEntry& entry, std::string_view app_name) {
  PlannedItem planned;
  planned.entry = entry;
  std::string accelerator;
  if (const auto* native = std::get_if<NativeItem>(&entry)) {
    NativeItemLook look = native_item_look(*native, app_name);
    planned.title = std::move(look.title);
    planned.sensitive = look.sensitive;
    planned.page_first = look.page_first;
    accelerator = std::move(look.accelerator);
  } else if (const auto* custom = std::get_if<CustomItem>(&entry)) {
    planned.title = custom->title;
    accelerator = custom->accelerator;
  }
  if (!accelerator.empty()) {
    auto shortcut = to_shortcut(accelerator);
    if (!shortcut) return Failure{"menu item \"" + planned.title + "\": " + shortcut.failure()};
    planned.shortcut = shortcut.value();
  }
  return planned;
}

// Minimize and show may fail per window; each failure is logged and the remaining windows are
// still handled.
void log_undelivered(const Outcome<>& request) {
  if (!request) g_warning("a menu request was not delivered: %s", request.failure().c_str());
}

// Editing items go to this window's view, while Hide and ShowAll act on every window. HideOthers
// has no action here.
void perform(NativeItem item, const AppHandle& app, const WindowRef& window) {
  WebKitWebView* view = window->view.get();
  switch (item) {
    case NativeItem::Copy: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_COPY); break;
    case NativeItem::Cut: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_CUT); break;
    case NativeItem::Paste: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE); break;
    case NativeItem::Undo: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_UNDO); break;
    case NativeItem::Redo: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_REDO); break;
    case NativeItem::SelectAll: webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case NativeItem::ToggleFullScreen: toggle_full_screen(window->window.get()); break;
    case NativeItem::Minimize: log_undelivered(minimize(window)); break;
    case NativeItem::Hide:
      for (const auto& each : all_windows(*app.state)) log_undelivered(minimize(each));
      break;
    case NativeItem::HideOthers: break;
    case NativeItem::ShowAll:
      for (const auto& each : all_windows(*app.state)) log_undelivered(show(each));
      break;
    case NativeItem::Quit: request_exit(app); break;
  }
}

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto& action = *static_cast<const ItemAction*>(data);
  auto state = action.app.lock();
  WindowRef window = action.window.lock();
  if (!state || !window) return;
  AppHandle app{std::move(state)};
  std::visit(Overloaded{
                 [&](NativeItem item) { perform(item, app, window); },
                 [&](const CustomItem& custom) {
                   if (app.state->builder.on_menu_event) app.state->builder.on_menu_event(MenuEvent{custom.id, window});
                 },
                 [](const Separator&) {},
             },
             action.entry);
}

// GtkWindow activates accelerators before the focused widget sees a key. For the editing
// shortcuts the web view goes first instead: WebKit hands back a key the page and its
// editing left alone by dispatching it again, and that second time the view passes it on,
// so the menu item's accelerator runs.
gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  // The list is owned by this handler's closure and freed by its destroy notify.
  const auto& page_first = *static_cast<const std::vector<Shortcut>*>(data);
  guint key = gdk_keyval_to_lower(event->keyval);
  GdkModifierType modifiers = shortcut_modifiers(event);
  bool listed =
      std::ranges::any_of(page_first, [&](const Shortcut& s) { return s.key == key && s.modifiers == modifiers; });
  GtkWindow* window = GTK_WINDOW(widget);
  // Any other key, or a listed one while the page does not hold the keyboard, keeps GTK's usual
  // order: accelerators first.
  if (!listed || !page_has_keyboard(window)) return FALSE;
  // The focused widget (the view) sees the key first. Only if nothing there takes it does the menu
  // item's accelerator run.
  if (!gtk_window_propagate_key_event(window, event)) gtk_window_activate_key(window, event);
  // Never fall through to the default handler: it would send the key to the page again.
  return TRUE;
}

}  // namespace

// Every item is planned before anything touches the window. A bad shortcut therefore returns a
// failure with no accel group, bar or handler added. Without a menu, nothing is added and the call
// succeeds.
Outcome<> attach_menu(const AppHandle& app, const WindowRef& window, GtkBox* box) {
  const std::optional<Menu>& menu = app.state->builder.menu;
  if (!menu) return {};

  struct PlannedSubmenu {
    const Submenu* submenu;
    std::vector<PlannedItem> items;
  };
  std::vector<PlannedSubmenu> plan;
  for (const Submenu& submenu : menu->submenus) {
    PlannedSubmenu& planned = plan.emplace_back(PlannedSubmenu{&submenu, {}});
    for (const MenuEntry& entry : submenu.entries) {
      auto item = plan_item(entry, app.state->settings.product_name);
      if (!item) return Failure{item.failure()};
      planned.items.push_back(std::move(item).value());
    }
  }

  // The window keeps its own reference once the group is added, so dropping this one at return
  // leaves the group alive.
  auto accelerators = GRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
  gtk_window_add_accel_group(window->window.get(), accelerators.get());
  auto page_first = std::make_unique<std::vector<Shortcut>>();

  GtkWidget* bar = gtk_menu_bar_new();
  for (const PlannedSubmenu& planned : plan) {
    GtkWidget* title = gtk_menu_item_new_with_label(planned.submenu->title.c_str());
    gtk_widget_set_sensitive(title, planned.submenu->enabled);
    GtkWidget* items = gtk_menu_new();
    for (const PlannedItem& item : planned.items) {
      GtkWidget* widget = nullptr;
      if (std::holds_alternative<Separator>(item.entry)) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = gtk_menu_item_new_with_label(item.title.c_str());
        gtk_widget_set_sensitive(widget, item.sensitive);
        if (item.shortcut) {
          gtk_widget_add_accelerator(widget, "activate", accelerators.get(), item.shortcut->key,
                                     item.shortcut->modifiers, GTK_ACCEL_VISIBLE);
          // Listed for on_key_press so the page gets these keys before the accelerator does.
          if (item.page_first) page_first->push_back(*item.shortcut);
        }
        // One action per clickable item, since separators get no handler. It holds weak pointers,
        // so the menu does not keep its window or the application alive.
        auto* action = new ItemAction{app.state, window, item.entry};
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(guarded<on_item_activate>), action,
            [](gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }, GConnectFlags(0));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(items), widget);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
  }
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);

  // The list is handed to the window's handler only when it has entries. Otherwise the unique_ptr
  // frees it on return and no key handler is connected.
  if (!page_first->empty()) {
    g_signal_connect_data(
        window->window.get(), "key-press-event", G_CALLBACK(guarded<on_key_press>), page_first.release(),
        [](gpointer data, GClosure*) { delete static_cast<std::vector<Shortcut>*>(data); }, GConnectFlags(0));
  }
  return {};
}

}  // namespace zorvane::shell
