#define G_LOG_DOMAIN "zorvane-downloads"
#include "core/http_get.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/chunked_body.h"

namespace zorvane {
namespace {

constexpr int max_redirects = 10;
constexpr std::size_t piece_size = 256 * 1024;
// Progress is also heard while nothing arrives, so a cancel reaches a stalled server.
constexpr guint quiet_progress_ms = 250;

// Only absolute http and https addresses with a host, also for redirects.
Outcome<> check_address(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  if (g_strcmp0(scheme, "http") != 0 && g_strcmp0(scheme, "https") != 0) {
    return Failure{std::string("unsupported address scheme: ") + scheme};
  }
  const char* host = g_uri_get_host(uri);
  if (host == nullptr || host[0] == '\0') return Failure{"bad address: no host"};
  return {};
}

Outcome<GUri*> parse_address(const std::string& text, GUri* base) {
  g_autoptr(GError) error = nullptr;
  constexpr auto flags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);
  GUri* uri = base ? g_uri_parse_relative(base, text.c_str(), flags, &error) : g_uri_parse(text.c_str(), flags, &error);
  if (uri == nullptr) return Failure{std::string("bad address: ") + error->message};
  if (auto checked = check_address(uri); !checked) {
    g_uri_unref(uri);
    return Failure{checked.failure()};
  }
  return uri;
}

struct ContextDeleter {
  void operator()(GMainContext* context) const {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
};

// The calling thread's own main context, pushed as its thread default for as long as the
// transfer lives: the session and its sources belong to this thread, never to the main loop.
std::unique_ptr<GMainContext, ContextDeleter> push_own_context() {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  return std::unique_ptr<GMainContext, ContextDeleter>(context);
}

// One GET on a session of its own, driven by the session's asynchronous calls on this thread's
// own context, so that a timer can still ask whether to go on while the network is quiet.
class Transfer {
 public:
  Transfer(const BodySink& sink, const ProgressSink& progress) : sink_(sink), progress_(progress) {
    // The client's defaults are the plain ones: no decoding (the body is saved as sent).
    soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
    if (progress_) {
      timer_ = g_timeout_source_new(quiet_progress_ms);
      g_source_set_callback(timer_, on_timer, this, nullptr);
      g_source_attach(timer_, context_.get());
    }
  }
  ~Transfer() {
    if (timer_) {
      g_source_destroy(timer_);
      g_source_unref(timer_);
    }
    g_cancellable_cancel(cancellable_);  // drops an unread body with its connection
    g_clear_object(&body_);
    soup_session_abort(session_);
    g_object_unref(session_);
    g_object_unref(cancellable_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  Outcome<> run(GUri* first) {
    g_autoptr(GUri) uri = g_uri_ref(first);
    for (int redirects = 0;; ++redirects) {
      g_autoptr(SoupMessage) message = soup_message_new_from_uri(SOUP_METHOD_GET, uri);
      soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
      soup_message_headers_replace(soup_message_get_request_headers(message), "Accept", "*/*");
      if (auto sent = send(message); !sent) return sent;
      guint status = soup_message_get_status(message);
      const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
      if (SOUP_STATUS_IS_REDIRECTION(status) && status != SOUP_STATUS_NOT_MODIFIED && location != nullptr) {
        if (redirects == max_redirects) return Failure{"too many redirects (more than 10)"};
        auto next = parse_address(location, uri);
        if (!next) return Failure{next.failure()};
        drop_body();
        g_uri_unref(uri);
        uri = next.value();
        continue;
      }
      // An error status (after redirects) is a failed download, not a body.
      if (status >= 400) return Failure{"HTTP " + std::to_string(status)};
      return receive(message);
    }
  }

 private:
  static gboolean on_timer(gpointer user) {
    auto& self = *static_cast<Transfer*>(user);
    self.tell_progress();
    return G_SOURCE_CONTINUE;
  }

  void tell_progress() {
    if (stopped_ || progress_(received_, total_)) return;
    stopped_ = Failure{"cancelled"};
    g_cancellable_cancel(cancellable_);
  }

  static void on_done(GObject*, GAsyncResult* result, gpointer user) {
    *static_cast<GAsyncResult**>(user) = G_ASYNC_RESULT(g_object_ref(result));
  }

  // Runs this thread's context until the call started by `start` has finished.
  template <class Start>
  GAsyncResult* wait(Start start) {
    GAsyncResult* result = nullptr;
    start(&result);
    while (result == nullptr) g_main_context_iteration(context_.get(), TRUE);
    return result;
  }

  Failure failure_of(GError* error) const {
    if (stopped_) return *stopped_;
    return Failure{error ? error->message : "the transfer failed"};
  }

  Outcome<> send(SoupMessage* message) {
    g_autoptr(GAsyncResult) result = wait([&](GAsyncResult** out) {
      soup_session_send_async(session_, message, G_PRIORITY_DEFAULT, cancellable_, on_done, out);
    });
    g_autoptr(GError) error = nullptr;
    body_ = soup_session_send_finish(session_, result, &error);
    if (body_ == nullptr || stopped_) return failure_of(error);
    return {};
  }

  // A redirect's body is not wanted; closing the stream reads what is left of it (while a
  // cancel can still stop it).
  void drop_body() {
    g_autoptr(GAsyncResult) result = wait(
        [&](GAsyncResult** out) { g_input_stream_close_async(body_, G_PRIORITY_DEFAULT, cancellable_, on_done, out); });
    g_input_stream_close_finish(body_, result, nullptr);
    g_clear_object(&body_);
  }

  Outcome<> receive(SoupMessage* message) {
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    SoupEncoding encoding = soup_message_headers_get_encoding(headers);
    if (encoding == SOUP_ENCODING_CONTENT_LENGTH) {
      total_ = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    // A chunked body's framing is ours to read (see core/chunked_body.h); HTTP/2 frames its
    // bodies itself.
    GInputStream* source = body_;
    std::optional<ChunkedBody> chunked;
    if (encoding == SOUP_ENCODING_CHUNKED && soup_message_get_http_version(message) == SOUP_HTTP_1_1) {
      if (GInputStream* beneath = stream_beneath_chunk_decoder(body_)) {
        source = beneath;
        chunked.emplace();
      } else {
        g_warning(
            "the HTTP client's body streams are not as expected: a chunked body cut between two chunks "
            "will not be noticed");
      }
    }
    BodySink deliver = [this](std::span<const std::uint8_t> data) {
      if (auto taken = sink_(data); !taken) return taken;
      received_ += data.size();
      return Outcome<>{};
    };
    std::vector<std::uint8_t> piece(piece_size);
    while (!chunked || !chunked_complete(*chunked)) {
      g_autoptr(GAsyncResult) result = wait([&](GAsyncResult** out) {
        g_input_stream_read_async(source, piece.data(), piece.size(), G_PRIORITY_DEFAULT, cancellable_, on_done, out);
      });
      g_autoptr(GError) error = nullptr;
      // A body with fewer bytes than announced is a read error here; a chunked one cut short
      // ends before its last chunk.
      gssize read = g_input_stream_read_finish(source, result, &error);
      if (read < 0 || stopped_) return failure_of(error);
      if (read == 0) {
        if (chunked) return Failure{"the connection ended before the end of the body"};
        break;
      }
      std::span<const std::uint8_t> bytes(piece.data(), static_cast<std::size_t>(read));
      auto taken = chunked ? read_chunked(*chunked, bytes, deliver) : deliver(bytes);
      if (!taken) return taken;
      if (progress_) tell_progress();
      if (stopped_) return *stopped_;
    }
    return {};
  }

  std::unique_ptr<GMainContext, ContextDeleter> context_ = push_own_context();
  SoupSession* session_ = soup_session_new();
  GCancellable* cancellable_ = g_cancellable_new();
  GSource* timer_ = nullptr;
  GInputStream* body_ = nullptr;
  const BodySink& sink_;
  const ProgressSink& progress_;
  std::uint64_t received_ = 0;
  std::optional<std::uint64_t> total_;
  std::optional<Failure> stopped_;  // ours, ahead of the client's own
};

}  // namespace

Outcome<> http_get(const std::string& url, const BodySink& sink, const ProgressSink& progress) {
  auto uri = parse_address(url, nullptr);
  if (!uri) return Failure{uri.failure()};
  g_autoptr(GUri) first = uri.value();
  Transfer transfer(sink, progress);
  return transfer.run(first);
}

}  // namespace zorvane
