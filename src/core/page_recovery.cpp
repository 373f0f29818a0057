/*
 * Holds the pure decisions behind error pages: an error's domain name and code become a
 * PageProblem or nothing, failed loads retry with a doubling delay unless the problem is a
 * certificate or crash, and a second page-process loss within page_loss_window shows an error
 * page. WebKit domains are compared by their text, GIO domains through their quarks' names.
 */
#include "core/page_recovery.h"

#include <gio/gio.h>

#include <algorithm>

namespace zorvane {
namespace {

// WebKit's error domains, by the names its quarks carry.
constexpr std::string_view webkit_network_domain = "WebKitNetworkError";
constexpr std::string_view webkit_policy_domain = "WebKitPolicyError";
constexpr std::string_view webkit_plugin_domain = "WebKitPluginError";
constexpr std::string_view webkit_download_domain = "WebKitDownloadError";
constexpr int webkit_network_unknown_protocol = 301;
constexpr int webkit_network_cancelled = 302;
constexpr int webkit_policy_restricted_port = 103;

bool is_domain(std::string_view domain, GQuark quark) {
  return domain == g_quark_to_string(quark);
}

}  // namespace

std::optional<PageProblem> classify_load_failure(std::string_view error_domain, int code) {
  if (error_domain == webkit_network_domain) {
    // Cancelled loads and unknown-protocol errors keep the current page instead of an error page.
    if (code == webkit_network_cancelled || code == webkit_network_unknown_protocol) return std::nullopt;
    return PageProblem::LoadFailed;
  }
  // Policy decisions (a download, an address handed elsewhere, a refused navigation) are
  // deliberate; a restricted port is the one policy error that is a real failure.
  if (error_domain == webkit_policy_domain) {
    if (code == webkit_policy_restricted_port) return PageProblem::LoadFailed;
    return std::nullopt;
  }
  // The media player takes over the load; a download reports on its own.
  if (error_domain == webkit_plugin_domain || error_domain == webkit_download_domain) return std::nullopt;
  // Every resolver error counts as an unknown host, whatever its code.
  if (is_domain(error_domain, G_RESOLVER_ERROR)) return PageProblem::HostNotFound;
  if (is_domain(error_domain, G_IO_ERROR)) {
    switch (code) {
      case G_IO_ERROR_CANCELLED: return std::nullopt;
      case G_IO_ERROR_CONNECTION_REFUSED: return PageProblem::Refused;
      case G_IO_ERROR_TIMED_OUT: return PageProblem::TimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return PageProblem::Offline;
      case G_IO_ERROR_CONNECTION_CLOSED:  // also the broken pipe
      case G_IO_ERROR_PARTIAL_INPUT: return PageProblem::Reset;
      case G_IO_ERROR_HOST_NOT_FOUND: return PageProblem::HostNotFound;
      default: return PageProblem::LoadFailed;
    }
  }
  return PageProblem::LoadFailed;
}

bool retries_by_itself(PageProblem problem) {
  // Certificate and crash pages wait for the user; every other problem is retried.
  return problem != PageProblem::Certificate && problem != PageProblem::Crashed;
}

std::chrono::seconds retry_delay(int attempt) {
  constexpr std::chrono::seconds first{2};
  constexpr std::chrono::seconds longest{60};
  std::chrono::seconds delay = first;
  // Attempt 0 gives 2 s and 3 gives 16 s; at 5 the delay reaches 64 s and is capped to 60 s. The
  // loop stops at the cap, so large attempts cannot overflow.
  for (int i = 0; i < attempt && delay < longest; ++i) delay *= 2;
  return std::min(delay, longest);
}

PageLossResponse respond_to_page_loss(std::optional<std::chrono::steady_clock::time_point> previous_loss,
                                      std::chrono::steady_clock::time_point now) {
  // A loss exactly page_loss_window after the previous one still reloads, the test being strict.
  if (previous_loss && now - *previous_loss < page_loss_window) return PageLossResponse::ShowErrorPage;
  return PageLossResponse::Reload;
}

std::string window_title(std::string_view page_title, std::string_view fallback) {
  constexpr std::string_view blank = " \t\n\r\f\v";
  std::size_t first = page_title.find_first_not_of(blank);
  // A blank or all-white-space title gives the fallback; white space inside the title is kept.
  if (first == std::string_view::npos) return std::string(fallback);
  std::size_t last = page_title.find_last_not_of(blank);
  return std::string(page_title.substr(first, last - first + 1));
}

}  // namespace zorvane
