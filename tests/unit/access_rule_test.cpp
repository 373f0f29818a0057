/*
 * Tests check_remote_access, which decides from a frame's own URL, its window label and the start
 * page whether a page may call the application under a list of domain-and-window rules. It also
 * tests check_openable_address, which filters addresses passed to the desktop. Cases are tables
 * run in loops, each printed with its URL and window or start page on failure. Refusals are also
 * checked for their wording.
 */
#include "core/access_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/open_address.h"

namespace zorvane {
namespace {

// One rule: the exact host en.wikipedia.org, in the window labelled kova only; its shell_api is
// left at its default, which admits shell facilities as the ShellFacilities test shows.
const std::vector<RemoteAccessRule> rules = {{"en.wikipedia.org", {"kova"}}};

struct Case {
  std::string url;
  std::string window;
  bool admitted;
};

// An https start page, so plain-http frames of the domain are refused in the first table.
constexpr const char* https_start = "https://en.wikipedia.org/wiki/Main_Page";

TEST(RemoteAccessRule, HostOfTheFramesOwnUrlMustEqualTheDomainInAListedWindow) {
  const Case cases[] = {
      {"https://en.wikipedia.org/wiki/Main_Page", "kova", true},
      {"https://en.wikipedia.org:8443/x?y#z", "kova", true},      // port not compared
      {"HTTPS://en.wikipedia.org/", "kova", true},                // scheme case not compared
      {"https://en.wikipedia.org/", "other", false},              // window not listed
      {"https://de.en.wikipedia.org/", "kova", false},            // subdomain
      {"https://wikipedia.org/", "kova", false},                  // parent domain
      {"https://en.wikipedia.org.evil.example/", "kova", false},  // suffix
      {"https://evil.example/en.wikipedia.org", "kova", false},   // domain in the path
      {"https://en.wikipedia.org@evil.example/", "kova", false},  // user info, host is evil.example
      {"https://evil.example/?u=https://en.wikipedia.org/", "kova", false},
      {"https://EN.wikipedia.org/", "kova", false},  // letter for letter
      {"about:blank", "kova", false},
      {"about:srcdoc", "kova", false},
      {"data:text/html,<p>en.wikipedia.org</p>", "kova", false},
      {"blob:https://en.wikipedia.org/6f1c", "kova", false},
      {"file:///en.wikipedia.org", "kova", false},
      {"", "kova", false},
      {"not a url", "kova", false},
      {std::string("https://en.wikipedia.org\0.evil.example/", 40), "kova", false},  // checked whole
      {"https://\u212fn.wikipedia.org/", "kova", false},                             // not mapped from Unicode
      {"https://en%2ewikipedia.org/", "kova", true},                                 // an escaped "." is a "."
      {"https://en.wikipedia.org%2f.evil.example/", "kova", false},
      {"https://user:pw@en.wikipedia.org/", "kova", true},  // user info is not the host
      // The asset bundle may always call, in any window.
      {"zorvane://localhost/index.html", "kova", true},
      {"zorvane://localhost/sub/page.html", "other", true},
  };
  for (const auto& c : cases) {
    auto outcome =
        check_remote_access({.frame_url = c.url, .window_label = c.window, .start_page = https_start}, rules);
    EXPECT_EQ(outcome.ok(), c.admitted) << c.url << " in " << c.window;
    if (!outcome.ok()) {
      // Each refusal text starts with "refused", whichever check failed.
      EXPECT_TRUE(outcome.failure().starts_with("refused")) << outcome.failure();
    }
  }
}

TEST(RemoteAccessRule, PlainHttpFramesOfTheDomainOnlyWhenTheStartPageIsPlainHttp) {
  struct SchemeCase {
    std::string start_page;
    std::string url;
    bool admitted;
  };
  // The schemes admitted follow the start page: an https start admits only https frames, a
  // plain-http start (scheme case ignored) admits http and https, and ws, wss, ftp and unknown
  // schemes never pass.
  const SchemeCase cases[] = {
      // An https site: a plain-http page of the same host could be forged on the way.
      {https_start, "https://en.wikipedia.org/", true},
      {https_start, "http://en.wikipedia.org/", false},
      {https_start, "http://en.wikipedia.org:443/", false},
      {https_start, "wss://en.wikipedia.org/socket", false},
      {https_start, "ftp://en.wikipedia.org/", false},
      // A plain-http site (local or test): its own pages keep access, and so do https ones.
      {"http://en.wikipedia.org:8080/start", "http://en.wikipedia.org/", true},
      {"HTTP://en.wikipedia.org/", "http://en.wikipedia.org:9999/x", true},
      {"http://en.wikipedia.org/", "https://en.wikipedia.org/", true},
      {"http://en.wikipedia.org/", "ws://en.wikipedia.org/", false},
      {"http://en.wikipedia.org/", "http://evil.example/", false},
      // A start page in the asset bundle, or none: only https.
      {"zorvane://localhost/index.html", "http://en.wikipedia.org/", false},
      {"zorvane://localhost/index.html", "https://en.wikipedia.org/", true},
      {"", "http://en.wikipedia.org/", false},
      {"httpx://en.wikipedia.org/", "http://en.wikipedia.org/", false},
      // Asset pages keep their access whatever the start page.
      {https_start, "zorvane://localhost/index.html", true},
  };
  for (const auto& c : cases) {
    auto outcome = check_remote_access({.frame_url = c.url, .window_label = "kova", .start_page = c.start_page}, rules);
    EXPECT_EQ(outcome.ok(), c.admitted) << c.url << " with start page " << c.start_page;
  }
  // The refusal names the host in quotes.
  EXPECT_EQ(check_remote_access(
                {.frame_url = "http://en.wikipedia.org/", .window_label = "kova", .start_page = https_start}, rules)
                .failure(),
            "refused: http pages of \"en.wikipedia.org\" may not call the application");
}

TEST(RemoteAccessRule, StaleCallsAndEmptyRulesAreRefused) {
  // Positional values: frame URL, stale, window label, whether a shell facility is asked for,
  // start page; a stale call is refused even from an asset page.
  EXPECT_FALSE(check_remote_access({"https://en.wikipedia.org/", true, "kova", false, https_start}, rules));
  EXPECT_FALSE(check_remote_access({"zorvane://localhost/index.html", true, "kova", false, https_start}, rules));
  // An empty rule list refuses even a matching URL.
  EXPECT_FALSE(check_remote_access({"https://en.wikipedia.org/", false, "kova", false, https_start}, {}));
  // An empty domain in a rule admits no page without a host.
  const std::vector<RemoteAccessRule> empty_domain = {{"", {"kova"}}};
  // An empty domain does not match the empty host of about:blank or of a file URL.
  EXPECT_FALSE(check_remote_access({"about:blank", false, "kova", false, https_start}, empty_domain));
  EXPECT_FALSE(check_remote_access({"file:///tmp/x.html", false, "kova", false, https_start}, empty_domain));
}

TEST(RemoteAccessRule, ShellFacilitiesNeedTheRulesShellApi) {
  // The third value turns shell_api off for this rule.
  const std::vector<RemoteAccessRule> commands_only = {{"en.wikipedia.org", {"kova"}, false}};
  EXPECT_TRUE(check_remote_access({"https://en.wikipedia.org/", false, "kova", false, https_start}, commands_only));
  // Refused only because the call asks for a shell facility; the same frame's plain command passes
  // above.
  EXPECT_FALSE(check_remote_access({"https://en.wikipedia.org/", false, "kova", true, https_start}, commands_only));
  EXPECT_TRUE(check_remote_access({"https://en.wikipedia.org/", false, "kova", true, https_start}, rules));
  // Asset pages keep shell facilities even under a commands-only rule.
  EXPECT_TRUE(check_remote_access({"zorvane://localhost/index.html", false, "kova", true, https_start}, commands_only));
}

TEST(RemoteAccessRule, AnyListedRuleAdmits) {
  // A window listed for one domain does not carry over to another rule: kova is listed only for
  // b.example.
  const std::vector<RemoteAccessRule> two = {{"a.example", {"main"}}, {"b.example", {"kova", "main"}}};
  EXPECT_TRUE(check_remote_access({"https://b.example/", false, "kova", false, https_start}, two));
  EXPECT_FALSE(check_remote_access({"https://a.example/", false, "kova", false, https_start}, two));
}

// Only http and https with a host, mailto and tel pass, with scheme case ignored; scheme-relative,
// relative and host-less https addresses fail.
TEST(OpenableAddress, OnlyWebMailAndPhoneAddresses) {
  for (const char* address : {"https://example.org/a?b=c#d", "http://127.0.0.1:8080/", "HTTPS://Example.org/",
                              "mailto:someone@example.org?subject=hi", "tel:+15550100"}) {
    EXPECT_TRUE(check_openable_address(address)) << address;
  }
  for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,hi", "zorvane://localhost/",
                              "ftp://example.org/", "smb://host/share", "vscode://x", "https:no-host", "https://",
                              "//example.org/", "/relative", "", "not an address"}) {
    auto outcome = check_openable_address(address);
    EXPECT_FALSE(outcome) << address;
    if (!outcome) {
      EXPECT_TRUE(outcome.failure().starts_with("cannot open the address")) << outcome.failure();
    }
  }
}

}  // namespace
}  // namespace zorvane
