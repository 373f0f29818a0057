#pragma once
// Window verbs (window_verbs.cpp): the small acts on a window that several features do, each
// written once. Main thread, but for the walks over the window list, which take its lock and
// may run on any thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/internal.h"

namespace zorvane::shell {

// Full screen as the window system last reported it; false before the window is realized.
bool is_full_screen(GtkWindow* window);
void set_full_screen(GtkWindow* window, bool full_screen);
void toggle_full_screen(GtkWindow* window);
// Visible and not minimised.
bool is_shown(GtkWindow* window);

// Shows the window and asks for it to come forward.
void show_and_present(GtkWindow* window);
// De-iconifies, shows and presents the window with the token of the activation being handled.
void present_window(Window& window);
// The same for the main window, when there is one.
void present_main_window(AppState& app);

// Hands `address` to the desktop's default handler for its scheme, as one argument of its
// command line (no shell is involved); `done` gets the launch's result.
void launch_default_handler(GtkWidget* widget, const char* address, GAsyncReadyCallback done, gpointer data);
// The same, a failure logged.
void open_with_default_handler(GtkWidget* widget, const std::string& address);

// The modifiers of a key press that count for a shortcut (no lock keys).
GdkModifierType shortcut_modifiers(const GdkEventKey* event);
// Whether the window's keyboard focus is in the web view: a shortcut's key goes to the page
// first (gtk_window_propagate_key_event), and WebKit hands back what the page leaves alone.
bool page_has_keyboard(GtkWindow* window);

// Runs `script` in the view's page, or in the isolated `world`, without waiting for a result.
void run_page_script(WebKitWebView* view, std::string_view script, const char* world = nullptr);

// The window list, under its lock; any thread.
std::vector<WindowRef> all_windows(AppState& app);
WindowRef main_window(AppState& app);  // the first window, when there is one
WindowRef find_window(AppState& app, const std::function<bool(const Window&)>& match);

}  // namespace zorvane::shell
