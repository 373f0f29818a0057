// The remote access rule never admits a page of another host, or a plain-http page when the
// start page is not plain http. Every admitted frame URL is taken apart a second time, by a
// small check of its own below and by libcurl's URL parser, and must name the rule's domain.
// The first input byte picks the start page and the domain; the rest is the frame URL.
#include <curl/curl.h>
#include <glib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "core/access_rule.h"

namespace {

using zorvane::check_remote_access;
using zorvane::RemoteAccessRule;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// An escaped letter, digit or "-._~" is the character itself; other escapes stay.
std::string unescape_unreserved(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
      char c = static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2]));
      if (g_ascii_isalnum(c) || std::string_view("-._~").find(c) != std::string_view::npos) {
        out += c;
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// scheme "://" [user-info "@"] host [":" port] then the end or one of "/?#".
struct Parts {
  std::string scheme;
  std::string host;
};

Parts split(std::string_view url) {
  Parts parts;
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return parts;
  parts.scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return parts;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  parts.host = unescape_unreserved(authority.substr(0, authority.find(':')));
  return parts;
}

struct CurlUrlFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// Host and scheme as libcurl reads them, or nothing when it refuses the URL.
bool curl_parts(const std::string& url, Parts& parts) {
  std::unique_ptr<CURLU, CurlUrlFree> handle(curl_url());
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return false;
  char* host = nullptr;
  char* scheme = nullptr;
  bool got = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
             curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  if (got) parts = Parts{lower(scheme), host};
  curl_free(host);
  curl_free(scheme);
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::array<std::string, 2> domains = {"en.wikipedia.org", "127.0.0.1"};
  static const std::array<std::string, 3> start_pages = {"https://", "http://", "zorvane://localhost/index.html"};
  const std::string& domain = domains[data[0] & 1];
  std::string start_page = start_pages[(data[0] >> 1) % 3];
  if (start_page.ends_with("//")) start_page += domain + "/";
  bool http_start = start_page.starts_with("http://");
  std::string url(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<RemoteAccessRule> rules = {{domain, {"kova"}, (data[0] & 8) != 0}};
  bool facility = (data[0] & 16) != 0;
  auto admitted = check_remote_access(
      {.frame_url = url, .window_label = "kova", .shell_facility = facility, .start_page = start_page}, rules);
  if (!admitted) {
    FUZZ_CHECK(admitted.failure().starts_with("refused"));
    return 0;
  }

  Parts own = split(url);
  if (own.scheme == "zorvane") return 0;  // the asset bundle, admitted whatever its address
  FUZZ_CHECK(!facility || rules[0].shell_api);
  FUZZ_CHECK(own.scheme == "https" || (http_start && own.scheme == "http"));
  FUZZ_CHECK(own.host == domain);
  Parts curl;
  if (curl_parts(url, curl)) {
    FUZZ_CHECK(curl.scheme == own.scheme);
    FUZZ_CHECK(curl.host == domain);
  }
  return 0;
}
