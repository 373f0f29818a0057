// The web view's own downloads (an attachment, content it cannot show): the program's handler
// creates the file, off the main thread, and WebKit fills it.
#include <unistd.h>

#include <memory>
#include <optional>

#include "shell/internal.h"

namespace zorvane::shell {
namespace {

constexpr const char* state_key = "zorvane-download";

struct DownloadState {
  std::weak_ptr<AppState> app;
  std::optional<std::filesystem::path> destination;  // once claimed
  bool failed = false;
  bool finished = false;
};

DownloadState* state_of(WebKitDownload* download) {
  return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), state_key));
}

// A download that did not complete leaves nothing under its name: WebKit may have written
// part of it, or nothing into the file that was claimed for it.
void end_claimed(DownloadState& state) {
  auto app = state.app.lock();
  bool completed = !state.failed;
  if (!completed) {
    (void)spawn_task([path = *state.destination] { unlink(path.c_str()); });
  }
  if (app && app->builder.on_web_download.ended) app->builder.on_web_download.ended(AppHandle{app}, completed);
}

void use_claim(const std::shared_ptr<WebKitDownload>& download, const Outcome<std::filesystem::path>& claimed) {
  DownloadState* state = state_of(download.get());
  if (!claimed) {
    webkit_download_cancel(download.get());
    return;
  }
  state->destination = claimed.value();
  if (state->finished) {  // failed while the file was being claimed
    end_claimed(*state);
    return;
  }
  g_autofree char* uri = g_filename_to_uri(claimed.value().c_str(), nullptr, nullptr);
  // The claimed file is empty and the download's own.
  webkit_download_set_allow_overwrite(download.get(), TRUE);
  webkit_download_set_destination(download.get(), uri);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  DownloadState* state = state_of(download);
  auto app = state->app.lock();
  if (!app || !app->builder.on_web_download.claim) return FALSE;
  std::shared_ptr<WebKitDownload> held(WEBKIT_DOWNLOAD(g_object_ref(download)), g_object_unref);
  auto started = spawn_task([app = AppHandle{app}, held, name = std::string(suggested_name ? suggested_name : "")] {
    auto claimed = app.state->builder.on_web_download.claim(app, name);
    run_on_main([held, claimed = std::move(claimed)] { use_claim(held, claimed); });
  });
  if (!started) webkit_download_cancel(download);
  return TRUE;  // the destination is set when the claim is done
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
  state_of(download)->failed = true;
}

void on_finished(WebKitDownload* download, gpointer) {
  DownloadState* state = state_of(download);
  state->finished = true;
  if (state->destination) end_claimed(*state);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = new DownloadState;
  state->app = *static_cast<std::weak_ptr<AppState>*>(data);
  g_object_set_data_full(G_OBJECT(download), state_key, state, [](gpointer p) { delete static_cast<DownloadState*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void connect_web_downloads(const AppHandle& app) {
  // A weak reference: the context belongs to the application state.
  g_signal_connect_data(app.state->context.get(), "download-started", G_CALLBACK(on_download_started),
                        new std::weak_ptr<AppState>(app.state),
                        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<AppState>*>(data); },
                        GConnectFlags(0));
}

}  // namespace zorvane::shell
