// The web view's own downloads (an attachment, content it cannot show): the program's handler
// creates a partial file off the main thread, WebKit fills it, and the handler keeps or removes
// it, again off the main thread, once WebKit is done.

#define G_LOG_DOMAIN "zorvane-downloads"

#include <libsoup/soup.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "shell/app_state.h"
#include "shell/downloads.h"
#include "shell/tasks.h"
#include "shell/window_verbs.h"

namespace zorvane::shell {
namespace {

constexpr const char* state_key = "zorvane-download";
// WebKit writes next to the destination under this suffix first.
constexpr const char* engine_suffix = ".wkdownload";

struct DownloadState {
  std::weak_ptr<AppState> app;
  std::string suggested_name;
  std::optional<std::filesystem::path> partial;  // once claimed
  std::shared_ptr<DownloadLine> line;            // while WebKit writes the file
  bool failed = false;
  bool cancelled = false;  // by the user, from the download line
  bool finished = false;
};

DownloadState* state_of(WebKitDownload* download) {
  return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), state_key));
}

// The body's length as the server announced it, when the bytes WebKit counts are the bytes
// announced: not for a chunked body, nor for one the network layer decodes.
std::optional<std::uint64_t> announced_length(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (!headers || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) return std::nullopt;
  const char* coding = soup_message_headers_get_one(headers, "Content-Encoding");
  if (coding && g_ascii_strcasecmp(coding, "identity") != 0) return std::nullopt;
  return static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
}

// --- Work-arounds: what WebKit leaves behind of a download it drops -------------------------
// WebKitGTK (2.50) removes its own file of a failed download, but not one left by a cancel
// that came too early for it, and it drops a download without "failed" or "finished" when its
// network process dies. Both can go once WebKit ends every download with one of its signals
// and cleans up after it.

// On a worker.
void remove_engine_leftover(const std::filesystem::path& partial) {
  unlink((partial.string() + engine_suffix).c_str());
}

void end_claimed(DownloadState& state, std::optional<std::uint64_t> announced, std::uint64_t received);

// The download's state goes with the download, and a claimed file then ends as a failure.
void on_state_dropped(gpointer data) {
  std::unique_ptr<DownloadState> state(static_cast<DownloadState*>(data));
  if (!state->partial || state->finished) return;
  g_debug("the web view dropped the download of %s", state->suggested_name.c_str());
  state->failed = true;
  state->line.reset();
  end_claimed(*state, std::nullopt, 0);
}

// --- End of the work-arounds ------------------------------------------------------------------

// Hands the filled (or failed) partial file to the handler, off the main thread.
void end_claimed(DownloadState& state, std::optional<std::uint64_t> announced, std::uint64_t received) {
  auto app = state.app.lock();
  WebDownloadEnd end{
      .partial = *state.partial,
      .suggested_name = state.suggested_name,
      .failed = state.failed,
      .announced_length = announced,
      .received_length = received,
      .cancelled = state.cancelled,
  };
  if (!app || !app->builder.on_web_download.ended) return;
  auto started = spawn_task([app = AppHandle{app}, end = std::move(end)]() mutable {
    if (end.failed) remove_engine_leftover(end.partial);
    app.state->builder.on_web_download.ended(app, std::move(end));
  });
  if (!started) g_warning("the end of a download was not handled: %s", started.failure().c_str());
}

void end_claimed(WebKitDownload* download, DownloadState& state) {
  end_claimed(state, announced_length(download), webkit_download_get_received_data_length(download));
}

void use_claim(WebKitDownload* download, const Outcome<std::filesystem::path>& claimed) {
  DownloadState* state = state_of(download);
  if (!claimed) {
    g_debug("download refused: %s", claimed.failure().c_str());
    webkit_download_cancel(download);
    return;
  }
  state->partial = claimed.value();
  if (state->finished) {  // failed while the file was being claimed
    end_claimed(download, *state);
    return;
  }
  g_autofree char* uri = g_filename_to_uri(claimed.value().c_str(), nullptr, nullptr);
  // The claimed file is empty and the download's own.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri);
  // The line lives in the download's state, which the download outlives.
  auto app = state->app.lock();
  if (app) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    WindowRef window = find_window(*app, [view](const Window& each) { return each.view.get() == view; });
    state->line = open_download_line(window, state->suggested_name, [download] {
      state_of(download)->cancelled = true;
      webkit_download_cancel(download);
    });
  }
}

void on_received_data(WebKitDownload* download, guint64, gpointer) {
  DownloadState* state = state_of(download);
  if (state->line) {
    update_download_line(state->line, webkit_download_get_received_data_length(download), announced_length(download));
  }
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  DownloadState* state = state_of(download);
  auto app = state->app.lock();
  if (!app || !app->builder.on_web_download.claim) {
    g_debug("the web view's download is left to the web view: the application handles none");
    return FALSE;
  }
  state->suggested_name = suggested_name ? suggested_name : "";
  WebKitURIResponse* response = webkit_download_get_response(download);
  WebDownloadStart start{state->suggested_name, response ? webkit_uri_response_get_status_code(response) : 0};
  // The reference passes through the worker untouched, as a plain pointer, and is released on
  // the main thread with the claim's result.
  WebKitDownload* held = WEBKIT_DOWNLOAD(g_object_ref(download));
  auto started = spawn_task([app = AppHandle{app}, held, start = std::move(start)] {
    Outcome<std::filesystem::path> claimed = Failure{"the download's file could not be claimed"};
    call_guarded("a download's claim", [&] { claimed = app.state->builder.on_web_download.claim(app, start); });
    run_on_main([held, claimed = std::move(claimed)] {
      auto download = GRef<WebKitDownload>::adopt(held);
      use_claim(download.get(), claimed);
    });
  });
  if (!started) {
    g_warning("a download was cancelled: %s", started.failure().c_str());
    webkit_download_cancel(download);
    g_object_unref(held);
  }
  return TRUE;  // the destination is set when the claim is done
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  g_debug("the web view's download failed: %s", error ? error->message : "no reason given");
  state_of(download)->failed = true;
}

void on_finished(WebKitDownload* download, gpointer) {
  DownloadState* state = state_of(download);
  state->finished = true;
  state->line.reset();
  if (state->partial) end_claimed(download, *state);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = new DownloadState;
  state->app = *static_cast<std::weak_ptr<AppState>*>(data);
  g_object_set_data_full(G_OBJECT(download), state_key, state, on_state_dropped);
  g_signal_connect(download, "decide-destination", G_CALLBACK(guarded<on_decide_destination>), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(guarded<on_failed>), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(guarded<on_finished>), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(guarded<on_received_data>), nullptr);
}

}  // namespace

void connect_web_downloads(const AppHandle& app) {
  // A weak reference: the context belongs to the application state.
  g_signal_connect_data(
      app.state->context.get(), "download-started", G_CALLBACK(guarded<on_download_started>),
      new std::weak_ptr<AppState>(app.state),
      [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<AppState>*>(data); }, GConnectFlags(0));
}

}  // namespace zorvane::shell
