#pragma once
// The window shell: application builder and event loop, windows by label, menus,
// document-start scripts, script evaluation, the script bridge and the window-state
// facility. The program talks to the shell only through this header; no toolkit type
// appears in it, so another desktop backend can stand behind the same functions.
//
// The contract every backend keeps:
// - Threads. "Main thread" is the thread that called run(); the event loop and every
//   toolkit call live there. A function marked "any thread" may be called from a worker: a
//   window request made there is queued to the main loop, in order, and not awaited. The
//   builder's handlers are called on the main thread, except the web-download handler's,
//   which run on workers; nothing the shell calls on the main thread may wait on the network
//   or the disk (hand such work to spawn_task).
// - Ownership. Values passed in are moved in and owned by the shell from then on (the
//   builder, settings, window descriptions, scripts); values handed to a handler (a command
//   call with its responder, a menu event, a web download's records) belong to the handler.
//   Handles (AppHandle, WindowRef, a download line) are shared: a window lives until the
//   process ends, so a WindowRef never dangles; no toolkit object is reachable through them.
//   Whichever thread drops the last reference, what a handle holds is released on the main
//   thread.
// - Exceptions never reach the toolkit: every callback the shell registers, every task and
//   every job queued to the main loop runs behind util/callback_guard.h, which logs and stops
//   an escaping exception.
// - Failures are values: a function that can fail returns an Outcome whose text says why;
//   the shell stops the program only where run() says so.
// - The display-free rules a backend applies (the remote access rule, the bridge's
//   decisions and replies, routing, window-state arithmetic, asset paths) live in
//   core/, so a second backend reuses them and implements only the toolkit part.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/settings.h"
#include "util/outcome.h"

namespace zorvane::shell {

struct AppState;
struct Window;

// The application handle: handed to the setup step and to every command. Cheap to copy
// and safe to use, keep and drop on any thread: the state it shares, and every window, is
// released on the main thread.
struct AppHandle {
  std::shared_ptr<AppState> state;
};

// A window lives until the process ends, so a reference never dangles. Requests made
// through it from another thread than the main one are queued to the main loop.
using WindowRef = std::shared_ptr<Window>;

enum class TitleBarStyle { Visible, Transparent };

struct WindowDescription {
  std::string label;
  // An absolute address is loaded unchanged; anything else names a file of the asset bundle.
  std::string url;
  // The window's title follows the page's title; this one shows while the page has none (the
  // product name when empty).
  std::string title;
  std::string user_agent;
  bool visible = true;
  bool resizable = true;
  bool fullscreen = false;
  double width = 800;  // content size, logical units
  double height = 600;
  bool file_drop_enabled = true;          // off: dropped files reach the page as drag events
  std::vector<std::string> init_scripts;  // document-start, all frames, in this order
  // Only in pages of the wrapped site (the remote access rule's host for this window), top
  // frame and frames of that host: style sheets at the user level, scripts at document end
  // after init_scripts, in this order; the user's user.css and user.js follow them.
  std::vector<InjectedFile> site_files;
  // X11 window managers offer no title bar laid over the page: on this desktop both styles
  // keep the ordinary title bar (a macOS backend would honour Transparent).
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
};

// --- Menus --------------------------------------------------------------------------------

// A standard item: the shell gives it the system's title, shortcut and action, and its clicks
// never reach the menu-event handler.
enum class NativeItem {
  Copy,
  Cut,
  Paste,
  Undo,
  Redo,
  SelectAll,
  ToggleFullScreen,
  Minimize,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
};

// The program's own item: a click on it (or its shortcut) reaches the menu-event handler with
// `id`. Created enabled, without check mark or icon.
struct CustomItem {
  std::string id;
  std::string title;
  std::string accelerator;  // "CmdOrCtrl+Shift+L"; CmdOrCtrl is Control here, Command on macOS
  bool operator==(const CustomItem&) const = default;
};

struct Separator {
  bool operator==(const Separator&) const = default;
};

using MenuEntry = std::variant<NativeItem, CustomItem, Separator>;

struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<MenuEntry> entries;
};

struct Menu {
  std::vector<Submenu> submenus;
};

struct MenuEvent {
  std::string id;
  WindowRef window;
};

// --- Window events ------------------------------------------------------------------------

enum class WindowEventKind { CloseRequested, Other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  bool close_prevented = false;  // set by the handler to refuse a close request
};

// --- Commands -----------------------------------------------------------------------------

// Settles the page's promise of one command call, exactly once, from any thread; the first
// settle wins and later ones do nothing. A responder destroyed unsettled rejects the promise
// ("the command ended without an answer"), so no page waits forever.
class Responder {
 public:
  using Settle = std::function<void(bool resolved, std::string payload)>;
  Responder() = default;
  explicit Responder(Settle settle) : settle_(std::move(settle)) {}
  Responder(Responder&&) = default;
  Responder& operator=(Responder&&) = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Resolves with a JSON value (text), such as "null".
  void resolve(std::string json_value) { settle(true, std::move(json_value)); }
  // Rejects with a text; the page receives it as a string.
  void reject(std::string text) { settle(false, std::move(text)); }

 private:
  void settle(bool resolved, std::string payload) {
    if (settle_) std::exchange(settle_, nullptr)(resolved, std::move(payload));
  }
  Settle settle_;
};

struct CommandCall {
  std::string name;
  // The argument object as JSON text; the command owns it and may parse it in place.
  std::string arguments_json;
  Responder responder;
};

// --- Downloads the web view starts by itself -----------------------------------------------

// A navigation answered as an attachment, or with content the view cannot show, becomes a
// download; the program decides where it is saved and hears how it ended. Without a handler
// the web view's own handling applies.
struct WebDownloadStart {
  std::string suggested_name;
  unsigned status = 0;  // the final HTTP status; 0 for other schemes
};

struct WebDownloadEnd {
  std::filesystem::path partial;  // the file the claim created, which the web view filled
  std::string suggested_name;
  bool failed = false;                            // the web view reported a failure, or the download was cancelled
  std::optional<std::uint64_t> announced_length;  // the body's length as the server announced it
  std::uint64_t received_length = 0;
  bool cancelled = false;  // the user cancelled it
};

struct WebDownloadHandler {
  // On a worker thread: creates the file the download is written to (exclusively, so it is the
  // download's alone) and returns its path; a failure cancels the download.
  std::function<Outcome<std::filesystem::path>(AppHandle app, WebDownloadStart start)> claim;
  // On a worker thread, once for every claimed download when the web view is done with it: the
  // handler keeps or removes the file.
  std::function<void(AppHandle app, WebDownloadEnd end)> ended;
};

// --- Building and running -----------------------------------------------------------------

// What one start of the program asks of the instance that runs, read from its command line.
struct StartRequest {
  // An address of the wrapped site: the main window's start page at the first start; a later
  // start shows the window and takes it there.
  std::optional<std::string> address;
  // Started hidden (--hidden): the first start puts the window in the tray, or minimises it
  // where there is none; a later hidden start leaves the running window as it is.
  bool hidden = false;
};

// What the program registers before run(). Every handler may be empty; all but the
// web-download handler's are called on the main thread.
struct Builder {
  // The application menu, installed in every window; none without it.
  std::optional<Menu> menu;
  // A click on (or the shortcut of) one of the program's own items.
  std::function<void(MenuEvent)> on_menu_event;
  // A bridge call of a command, admitted by the remote access rule; the handler answers
  // through the call's responder, at once or later from any thread. Without a handler every
  // command is rejected as not found.
  std::function<void(AppHandle, CommandCall)> on_command;
  WebDownloadHandler on_web_download;
  // Runs once, at the first activation, inside the event loop: the program creates its windows
  // for the first start's request.
  std::function<void(AppHandle, StartRequest)> setup;
  // Reads a start's command line (the program's name first) in the instance that runs: the
  // first start's own, and each later start's that hands over to it. A failure is printed on
  // that start's standard error and ends it with status 2; the instance is left alone. Without
  // a handler every start asks for nothing.
  std::function<Outcome<StartRequest>(std::vector<std::string> arguments)> on_command_line;
  // Window events such as a close request, before the shell acts on them.
  std::function<void(const WindowRef&, WindowEvent&)> on_window_event;
  // The main window's start page as configured: its host name is looked up while the
  // program starts, before the window asks for the page.
  std::string start_page;
  // A tray icon where the desktop has a tray (a StatusNotifierItem host): closing the window
  // then hides it there.
  bool tray = false;
};

// Runs the application on the calling thread, which becomes the main thread: initialises the
// registered facilities, calls the setup step and runs the event loop until the application
// is asked to quit, then runs the exit path (the window state is saved). Another start of an
// app with the same identifier and profile hands `arguments` (the command line, the program's
// name first) over to the running one and returns at once. Returns the exit status: that of
// the event loop, or the one the running instance answered. Fails when the application cannot
// be built or started. Called once per process.
Outcome<int> run(Builder builder, Settings settings, std::vector<std::string> arguments);

// Whether an instance of the app with `settings`' profile runs: its name on the session bus
// has an owner. Fails when the session bus cannot be asked.
Outcome<bool> instance_running(const Settings& settings);

// Hands a web address to the desktop's default handler for its scheme, without starting the
// application (the display is opened for the launch's start-up notification).
Outcome<> open_outside(const std::string& address);

// Asks the event loop to quit; the exit path then runs as for the Quit menu item. Main thread
// only.
void request_exit(const AppHandle& app);

// --- Windows ------------------------------------------------------------------------------

// Creates a window with its web view and starts loading its page; shown at once when
// `visible`. Fails on a label already in use, or when the view cannot be set up. Main thread
// only.
Outcome<WindowRef> create_window(const AppHandle& app, WindowDescription description);

// The window with this label, or null. Any thread.
WindowRef get_window(const AppHandle& app, std::string_view label);

// Window requests. On the main thread they take effect at once; from another thread they
// are queued to the main loop in order and not awaited. A failure means the request could
// not be delivered.
Outcome<> show(const WindowRef& window);
Outcome<> minimize(const WindowRef& window);
// Hides the window to the tray when a tray is shown, else minimises it.
Outcome<> put_away(const WindowRef& window);
// Shows the window as the program starts: with --hidden it is put away instead (to the tray,
// or minimised where none turns up), its page loading all the same.
Outcome<> show_at_start(const WindowRef& window);
Outcome<> evaluate_script(const WindowRef& window, std::string script);

// --- Download progress --------------------------------------------------------------------

// One download's line in a window's download bar, at the bottom of the window: the file name,
// the percentage (or the size so far) and Cancel (download_bar.cpp).
struct DownloadLine;

// Opens a line for a download of `file_name` in `window`. Nothing is shown until an update
// comes after the download has lasted about a second; redrawn at most a few times a second.
// `on_cancel` runs on the main thread when the user presses Cancel. The line goes when the
// last reference to it goes. Any thread.
std::shared_ptr<DownloadLine> open_download_line(const WindowRef& window, std::string file_name,
                                                 std::function<void()> on_cancel);

// The bytes so far and the total when known. Any thread.
void update_download_line(const std::shared_ptr<DownloadLine>& line, std::uint64_t received,
                          std::optional<std::uint64_t> total);

// --- Places and tasks ---------------------------------------------------------------------

// The user's Downloads folder, or nothing when no home folder can be determined. Any thread;
// it reads the user-dirs file, so the program calls it from its workers.
std::optional<std::filesystem::path> download_dir(const AppHandle& app);

// Runs work on a thread of its own, detached: any number run at once and none waits for
// another, so a call stuck on the network holds up nothing. An exception `work` lets out is
// logged and ends it. Fails (and drops `work`) when the system cannot start another thread.
Outcome<> spawn_task(std::function<void()> work);

}  // namespace zorvane::shell
