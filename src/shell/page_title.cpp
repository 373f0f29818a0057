// The window's title follows the page's title.

#include "core/page_recovery.h"
#include "core/profile.h"
#include "shell/app_state.h"
#include "shell/page_title.h"

namespace zorvane::shell {
namespace {

// Owned by the notify::title handler and deleted with its closure; the fallback and the profile
// are copies taken when the window is set up.
struct TitleSource {
  GtkWindow* window;  // lives as long as the view
  std::string fallback;
  std::string profile;
};

void update_title(WebKitWebView* view, const TitleSource& source) {
  const char* page_title = webkit_web_view_get_title(view);
  // A page without a title falls back to the given text; profile_window_title then gets the
  // profile's name.
  std::string title = window_title(page_title ? page_title : "", source.fallback);
  gtk_window_set_title(source.window, profile_window_title(std::move(title), source.profile).c_str());
}

void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
  update_title(view, *static_cast<TitleSource*>(data));
}

}  // namespace

void follow_page_title(Window& window, std::string fallback) {
  auto* source = new TitleSource{window.window.get(), std::move(fallback), window.app->settings.profile};
  // Set once before connecting, so the window has a title before the page reports one.
  update_title(window.view.get(), *source);
  g_signal_connect_data(
      window.view.get(), "notify::title", G_CALLBACK(guarded<on_title_changed>), source,
      [](gpointer data, GClosure*) { delete static_cast<TitleSource*>(data); }, GConnectFlags{});
}

}  // namespace zorvane::shell
