#pragma once
// Decisions that keep a window from being stranded: which failed loads get an error page,
// how often a failed address is retried, what a lost page process leads to, and the title.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane {

// Why the window shows an error page instead of the page.
enum class PageProblem {
  Refused,       // nothing accepts connections at the address
  HostNotFound,  // the name could not be resolved
  TimedOut,
  Offline,      // no route to the network or the host
  Reset,        // the connection closed before the page arrived
  LoadFailed,   // any other failure to load
  Certificate,  // the site's certificate was not accepted
  Crashed,      // the page process was lost twice in a short time
};

// The problem behind a failed top-level load, from the error's domain (the GQuark's text) and
// code; nothing for a load stopped on purpose (cancelled, turned into a download, refused by
// a policy decision, an address the view does not load), which keeps the page it was on.
std::optional<PageProblem> classify_load_failure(std::string_view error_domain, int code);

// Whether the program retries the failed address by itself while the page is shown.
bool retries_by_itself(PageProblem problem);

// The wait before automatic retry number `attempt` (0 first): 2 s, doubling, at most 60 s.
std::chrono::seconds retry_delay(int attempt);

// A lost page process is reloaded, unless the previous loss was less than `window` ago:
// a page that keeps losing its process gets an error page instead of a reload loop.
enum class PageLossResponse { Reload, ShowErrorPage };
inline constexpr std::chrono::seconds page_loss_window{30};
PageLossResponse respond_to_page_loss(std::optional<std::chrono::steady_clock::time_point> previous_loss,
                                      std::chrono::steady_clock::time_point now);

// The window's title: the page's own title, trimmed, or `fallback` while the page has none.
std::string window_title(std::string_view page_title, std::string_view fallback);

}  // namespace zorvane
