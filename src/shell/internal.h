#pragma once
// The shell's own state on GTK/WebKitGTK. Only src/shell/*.cpp include this. Every function
// GLib, GTK or WebKit calls is passed as guarded<function> (util/callback_guard.h).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/find_matches.h"
#include "core/notification_backend.h"
#include "core/site_permissions.h"
#include "core/unread_count.h"
#include "core/window_state_codec.h"
#include "shell/gobject_ref.h"
#include "shell/shell.h"
#include "util/callback_guard.h"

namespace zorvane::shell {

struct AppState;
struct FindBar;
struct UserContent;
struct PrintMemory;

struct Window {
  std::string label;
  std::string start_page;   // as loaded: the bridge trusts plain-http pages only for an http start page
  AppState* app = nullptr;  // the application outlives every window
  std::thread::id main_thread;
  GRef<GtkWindow> window;
  GRef<WebKitWebView> view;
  std::shared_ptr<FindBar> find_bar;          // find_bar.cpp
  std::shared_ptr<PrintMemory> print_memory;  // print.cpp
  // Hidden to the tray (tray.cpp): brought back, minimised, when the tray goes.
  bool put_away = false;
};

// The window-state facility's records by label and the file they are saved to; the lock
// guards the cache through each restore, refresh and save.
struct WindowStateStore {
  std::mutex mutex;
  WindowStateCache cache;
  std::optional<std::filesystem::path> file;  // none without a configuration folder
};

// The user's answers to the wrapped site's permission requests (permission_bar.cpp), used on
// the main thread; saves go to one worker thread in order.
struct SitePermissions {
  struct PoolFree {
    void operator()(GThreadPool* pool) const;
  };
  PermissionMemory memory;
  std::optional<std::filesystem::path> file;  // none without a data folder
  std::unique_ptr<GThreadPool, PoolFree> saver;
};

// A notification of a page on the desktop (notifications.cpp), main thread only.
struct ShownNotification {
  GRef<WebKitNotification> notification;
  Window* window = nullptr;  // the window of the page that shows it
  gulong closed_handler = 0;
  gint64 sent_at = 0;  // monotonic microseconds
};

// A watch of a name on a bus (g_bus_watch_name_on_connection), ended with its owner.
struct BusNameWatch {
  guint id = 0;
  BusNameWatch() = default;
  BusNameWatch(const BusNameWatch&) = delete;
  BusNameWatch& operator=(const BusNameWatch&) = delete;
  ~BusNameWatch() { reset(); }
  void reset() {
    if (id != 0) g_bus_unwatch_name(std::exchange(id, 0));
  }
};

struct Notifications {
  GRef<GIcon> icon;
  NotificationBackendFacts backend;                  // whether a body's markup must be escaped
  BusNameWatch gtk_service;                          // org.gtk.Notifications, until GLib's backend is settled
  std::map<std::uint64_t, ShownNotification> shown;  // by the web view's notification number
};

struct Tray;          // tray.cpp
struct UnreadCount;   // unread_badge.cpp
struct StartAtLogin;  // start_at_login.cpp

struct AppState : std::enable_shared_from_this<AppState> {
  Settings settings;
  Builder builder;
  std::thread::id main_thread = std::this_thread::get_id();
  GRef<WebKitWebContext> context;
  GtkApplication* application = nullptr;  // owned by run(); null once it returns

  std::mutex windows_mutex;  // windows are added on the main thread and looked up anywhere
  std::vector<WindowRef> windows;

  WindowStateStore window_state;
  SitePermissions permissions;
  Notifications notifications;
  std::shared_ptr<UserContent> user_content;  // user_content.cpp
  bool start_hidden = false;                  // --hidden
  std::shared_ptr<Tray> tray;                 // with builder.tray and a session bus
  std::shared_ptr<UnreadCount> unread;
  std::shared_ptr<StartAtLogin> start_at_login;
};

// Runs `work` on the main loop; FIFO for calls from one thread. Returns at once. On the main
// thread while the loop runs, `work` runs at once; once the loop has ended, queued work never
// runs, except during the exit's brief wait for the notification service (notifications.cpp).
void run_on_main(std::function<void()> work);

// A shared owner of `object`, which holds GObject references: whichever thread lets go of it
// last, it is deleted on the main thread, at once or through the main loop (once the loop has
// ended, a worker's last reference leaves it to the end of the process). AppState, Window and
// DownloadLine are made this way, so workers may hold them.
template <class T>
std::shared_ptr<T> main_thread_shared(T* object, std::thread::id main_thread) {
  return std::shared_ptr<T>(object, [main_thread](T* held) {
    if (std::this_thread::get_id() == main_thread) {
      delete held;
    } else {
      run_on_main([held] { delete held; });
    }
  });
}

bool on_main_thread(const Window& window);

// Puts the application menu, when there is one, at the top of the window's `box` and binds
// its shortcuts to the window (menu.cpp). Fails on a shortcut this desktop cannot bind.
Outcome<> attach_menu(const AppHandle& app, const WindowRef& window, GtkBox* box);

// The window-state facility's four moments (window_state.cpp), main thread only: the
// application starts, a window's web view is ready (the window still hidden), a close is
// requested, the application exits.
void window_state_on_init(AppState& app);
void window_state_on_view_ready(AppState& app, Window& window);
void window_state_on_close_requested(AppState& app, Window& window);
void window_state_on_exit(AppState& app);

// Identity (identity.cpp): names and window class before GTK starts, the icon after.
void set_program_identity(const Settings& settings);
void set_default_window_icon(std::span<const unsigned char> png);

// One instance per app (instance.cpp). Registers the application on the session bus, or on
// its own, with one line on standard error, when the bus cannot be used.
Outcome<> register_instance(GApplication* application);
// De-iconifies, shows and presents the window; the first window, when there is one.
void present_window(Window& window);
// At the start of the exit: the app's name on the session bus is given up, so a start made
// while this instance finishes becomes the running instance instead of handing over to one
// that is going away.
void leave_instance_name(GApplication* application);
// The application, of a class that carries activation tokens (activation.cpp).
GtkApplication* new_application(const char* application_id, GApplicationFlags flags);
// Gives the token of the activation being handled, if any, to the window about to be presented.
void give_activation_token(GtkApplication* application, GtkWindow* window);
void present_main_window(AppState& app);
// A later start's request (starts.cpp): the main window is brought back and, for an address,
// loads it, as a browser tab would (the page's own beforeunload prompt first).
void follow_in_main_window(AppState& app, const StartRequest& request);
// The application's quit action, on Ctrl+Q unless the menu's Quit item has that shortcut.
void install_quit_shortcut(const AppHandle& app);

// The tray icon (tray.cpp), a StatusNotifierItem with its dbusmenu, shown while the session
// has a StatusNotifierWatcher with a host: started with the application, following the
// watcher and its hosts; the main window's Show/Hide item follows the window.
void start_tray(AppState& app);
bool tray_shown(const AppState& app);
void attach_tray(Window& window);
void tray_badge_changed(AppState& app);
void tray_start_at_login_changed(AppState& app);
// Hides the window to the tray when the tray is shown, else minimises it.
void put_window_away(Window& window);
// Puts the window where a start with --hidden wants it: to the tray, or minimised when it turns
// out there is none.
void put_away_at_start(Window& window);

// Start at login (start_at_login.cpp): the entry's state, read when the application starts and
// whenever the file changes, and turned over from the tray's menu on a worker.
void watch_start_at_login(AppState& app);
std::optional<bool> start_at_login_state(const AppState& app);
void toggle_start_at_login(AppState& app);
// Writes or removes the entry for this program, on the calling thread (a worker, or the start
// before the main loop runs); the failure is the one line the user sees.
Outcome<> set_start_at_login_now(bool on, std::string_view product_name, std::string_view application_id);

// The unread count (unread_badge.cpp): from the page's Badging API calls, else its title; sent to
// the launcher (com.canonical.Unity.LauncherEntry) and the tray at most a few times a second.
void start_unread_count(AppState& app);
void attach_unread_count(Window& window);
void set_page_badge(Window& window, UnreadBadge badge);
const UnreadBadge& current_unread_badge(const AppState& app);

// The taskbar's attention (attention.cpp): asked for when a notification arrives while the
// window is not focused, cleared when it is.
void attach_attention(Window& window);
void request_attention(Window& window);

// The asset bundle under the asset scheme, the application's own secure origin (assets.cpp).
void register_asset_scheme(WebKitWebContext* context, const Settings& settings);

// The script bridge (bridge.cpp): the web process extension that installs the page-side
// object, found next to the program (the folder it is loaded from is returned); and the view's
// side, which applies the remote access rule to every call and answers it.
Outcome<std::filesystem::path> load_bridge_extension(WebKitWebContext* context, const std::string& application_id);
void attach_bridge(const AppHandle& app, Window& window);

// The engine's sandbox for page processes (sandbox.cpp): on whenever it can work, with the
// extension's folder readable inside it; else off, with one line on standard error. Before the
// first view is made.
void confine_page_processes(WebKitWebContext* context, const std::filesystem::path& extension_folder);

// The download bar at the bottom of the window's `box`, empty and hidden until a download
// line is shown (download_bar.cpp).
void attach_download_bar(Window& window, GtkBox* box);

// Site permissions (permission_bar.cpp): the remembered answers, read when the application
// starts and handed to WebKit before any page loads; and the window's prompt bar at the top of
// `box`, which asks the user on the wrapped site's requests and refuses everyone else's.
void load_site_permissions(AppState& app);
void attach_permission_bar(Window& window, GtkBox* box);

// Notifications (notifications.cpp): the click action, installed when the application starts;
// the main window's pages send the wrapped site's notifications to the desktop, pop-ups none;
// all are withdrawn when the application exits.
void start_notifications(AppState& app);
void attach_notifications(Window& window);
void refuse_notifications(WebKitWebView* view);
void withdraw_all_notifications(AppState& app);

// The wrapped site's injected files, the user's user.css / user.js and the content blockers
// (user_content.cpp): read, watched and compiled from when the application starts; added to
// each window's content manager; a window's start page loads once they are in place (or
// after a bounded wait).
void start_user_content(AppState& app);
void attach_user_content(AppState& app, const Window& window, WebKitUserContentManager* manager,
                         const std::vector<InjectedFile>& site_files);
void load_start_page(AppState& app, Window& window);

// Error pages, retries and page-process recovery for the window's view (load_recovery.cpp).
// While an error page is shown or being loaded, the bridge refuses every call of the view.
void attach_load_recovery(Window& window);
bool bridge_closed_by_error_page(const Window& window);

// The window's title follows the page's, `fallback` while the page has none (page_title.cpp).
void follow_page_title(Window& window, std::string fallback);

// Find in page (find_bar.cpp): the bar at the top of the window's `box`, opened by the
// shortcut; Ctrl+G (Shift) moves to the next (previous) match, opening the bar when closed.
void attach_find_bar(Window& window, GtkBox* box);
void open_find_bar(Window& window);
void find_again(Window& window, FindDirection direction);

// Printing (print.cpp): the page's print requests and the print shortcut open the print
// dialog over the window.
void attach_printing(Window& window);
void print_page(Window& window);

// The find and print shortcuts, bound on the window (page_shortcuts.cpp).
void attach_page_shortcuts(Window& window);

// A window covered entirely by others hides its page as a minimised one does (occlusion.cpp).
// Before the window is realized.
void attach_occlusion(Window& window);

// Spell checking in the languages of the user's locale (spelling.cpp), turned on at the first
// key or button press in the view, before the page gets it: the dictionaries take a tenth of
// a second to load and several MiB, which an app nobody types into never needs.
void enable_spell_checking_on_first_input(WebKitWebView* view);

// The web view's own downloads go through the builder's web-download handler (downloads.cpp).
void connect_web_downloads(const AppHandle& app);

// Answers every bridge call from the view's pages with a refusal giving `reason` (bridge.cpp).
void refuse_bridge(WebKitWebView* view, std::string reason);

// Routing (routing.cpp): navigations to mail and telephone addresses go to their default
// handler, other addresses the view cannot show are refused, new-window requests and the
// context menu's link entries follow the link rules. The main window's script-made new windows
// become pop-ups (popup.cpp) related to `main_window`.
enum class ViewRole { Main, Popup };
void attach_routing(WebKitWebView* view, ViewRole role, Window* main_window);

// Hands `address` to the desktop's default handler for its scheme, as one argument of its
// command line; a failure is logged.
void open_with_default_handler(GtkWidget* widget, const std::string& address);

// A pop-up window for a script's new-window request of `related`'s page in `opener`, hidden
// until its page is ready; returns its view. Without a size, `address` goes to the default
// browser instead and the window is dropped.
WebKitWebView* create_popup(Window& opener, WebKitWebView* related, std::string address);

}  // namespace zorvane::shell
