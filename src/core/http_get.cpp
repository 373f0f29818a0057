#include "core/http_get.h"

#include <curl/curl.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>

namespace zorvane {
namespace {

struct Transfer {
  CURL* client;
  const BodySink& sink;
  const ProgressSink& progress;
  std::optional<Failure> failure;  // ours, ahead of the client's own
};

int on_progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::optional<std::uint64_t> announced;
  if (total > 0) announced = static_cast<std::uint64_t>(total);
  if (transfer.progress(static_cast<std::uint64_t>(received), announced)) return 0;
  transfer.failure = Failure{"cancelled"};
  return 1;
}

// An error status (after redirects) is a failed download, not a body.
std::optional<Failure> status_failure(CURL* client) {
  long status = 0;
  curl_easy_getinfo(client, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return Failure{"HTTP " + std::to_string(status)};
  return std::nullopt;
}

std::size_t on_body(char* data, std::size_t, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.failure = status_failure(transfer.client);
  if (transfer.failure) return CURL_WRITEFUNC_ERROR;
  auto taken = transfer.sink({reinterpret_cast<const std::uint8_t*>(data), size});
  if (taken) return size;
  transfer.failure = Failure{taken.failure()};
  return CURL_WRITEFUNC_ERROR;
}

// Only absolute http and https addresses: the client would otherwise guess a scheme for
// "host/path" and speak any protocol it knows.
Outcome<> check_address(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) return Failure{"the HTTP client could not be set up"};
  if (CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); code != CURLUE_OK) {
    return Failure{std::string("bad address: ") + curl_url_strerror(code)};
  }
  char* scheme = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return Failure{"bad address: no scheme"};
  std::string text = scheme;
  curl_free(scheme);
  if (text != "http" && text != "https") return Failure{"unsupported address scheme: " + text};
  return {};
}

}  // namespace

Outcome<> http_get(const std::string& url, const BodySink& sink, const ProgressSink& progress) {
  if (auto checked = check_address(url); !checked) return checked;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> client(curl_easy_init(), curl_easy_cleanup);
  if (!client) return Failure{"the HTTP client could not be set up"};
  CURL* c = client.get();
  Transfer transfer{c, sink, progress, std::nullopt};
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // The client's own connect limit (300 s, which includes the secure handshake) cannot be
  // switched off, only pushed out of reach: a download waits as long as its server does.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // threads: no SIGALRM for name look-ups
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  if (progress) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  }
  CURLcode code = curl_easy_perform(c);
  if (transfer.failure) return *transfer.failure;
  // A body cut short (fewer bytes than announced, a chunked body without its last chunk)
  // is reported here, as CURLE_PARTIAL_FILE or a receive error.
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (detail[0] != '\0') text += std::string(": ") + detail;
    return Failure{text};
  }
  if (auto status = status_failure(c)) return *status;  // an error with an empty body
  return {};
}

}  // namespace zorvane
