// The window's own shortcuts for the page: find (Ctrl+F, Ctrl+G, Ctrl+Shift+G) and print
// (Ctrl+P). They are bound on the window itself, so they work with and without the menu,
// and the page sees them first: a web app with its own find or print keeps it.

#include <optional>

#include "shell/find_bar.h"
#include "shell/page_shortcuts.h"
#include "shell/print.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

enum class PageShortcut { Find, FindNext, FindPrevious, Print };

// The key as on the first keyboard layout, so the shortcuts also work while a layout
// without Latin letters is active.
guint latin_key(const GdkEventKey* event) {
  guint key = gdk_keyval_to_lower(event->keyval);
  if (key >= GDK_KEY_a && key <= GDK_KEY_z) return key;
  guint first_layout_key = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  if (gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode, GdkModifierType(0), 0, &first_layout_key,
                                          nullptr, nullptr, nullptr)) {
    return gdk_keyval_to_lower(first_layout_key);
  }
  return key;
}

std::optional<PageShortcut> shortcut_of(const GdkEventKey* event) {
  GdkModifierType modifiers = shortcut_modifiers(event);
  bool control = modifiers == GDK_CONTROL_MASK;
  bool control_shift = modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if (!control && !control_shift) return std::nullopt;
  switch (latin_key(event)) {
    case GDK_KEY_f: return control ? std::optional(PageShortcut::Find) : std::nullopt;
    case GDK_KEY_g: return control ? PageShortcut::FindNext : PageShortcut::FindPrevious;
    case GDK_KEY_p: return control ? std::optional(PageShortcut::Print) : std::nullopt;
    default: return std::nullopt;
  }
}

gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto shortcut = shortcut_of(event);
  if (!shortcut) return FALSE;
  auto& window = *static_cast<Window*>(data);
  GtkWindow* gtk_window = GTK_WINDOW(widget);
  // The page goes first: WebKit takes the key now and dispatches it again when the page
  // leaves it alone; that second time the view passes it on and the shortcut acts.
  if (page_has_keyboard(gtk_window) && gtk_window_propagate_key_event(gtk_window, event)) {
    return TRUE;
  }
  switch (*shortcut) {
    case PageShortcut::Find: open_find_bar(window); break;
    case PageShortcut::FindNext: find_again(window, FindDirection::Next); break;
    case PageShortcut::FindPrevious: find_again(window, FindDirection::Previous); break;
    case PageShortcut::Print: print_page(window); break;
  }
  return TRUE;
}

}  // namespace

void attach_page_shortcuts(Window& window) {
  g_signal_connect(window.window.get(), "key-press-event", G_CALLBACK(guarded<on_key_press>), &window);
}

}  // namespace zorvane::shell
