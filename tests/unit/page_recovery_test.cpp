// Which failed loads get an error page, how retries are spaced, what a lost page process leads
// to, the window title, and the error page's words and markup.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/error_page.h"
#include "core/page_recovery.h"
#include "../support/text_language.h"

namespace zorvane {
namespace {

using namespace std::chrono_literals;

// The classifier takes the domain's string name, so the GLib error quark is converted to it.
std::string io_domain() {
  return g_quark_to_string(G_IO_ERROR);
}

TEST(LoadFailure, NetworkFailuresGetAProblemAndDeliberateStopsNone) {
  struct Case {
    std::string domain;
    int code;
    std::optional<PageProblem> problem;
  };
  // Resolver failures and the IO host-not-found code all give HostNotFound. Unreachable networks
  // and hosts give Offline, and closed or partial input gives Reset. A TLS handshake error gives
  // the general LoadFailed, not Certificate. Cancellation, WebKit policy codes other than the
  // restricted port, plugin takeover and download errors give no problem, so no error page is
  // shown for them.
  const Case cases[] = {
      {io_domain(), G_IO_ERROR_CONNECTION_REFUSED, PageProblem::Refused},
      {g_quark_to_string(G_RESOLVER_ERROR), G_RESOLVER_ERROR_NOT_FOUND, PageProblem::HostNotFound},
      {g_quark_to_string(G_RESOLVER_ERROR), G_RESOLVER_ERROR_TEMPORARY_FAILURE, PageProblem::HostNotFound},
      {io_domain(), G_IO_ERROR_HOST_NOT_FOUND, PageProblem::HostNotFound},
      {io_domain(), G_IO_ERROR_TIMED_OUT, PageProblem::TimedOut},
      {io_domain(), G_IO_ERROR_NETWORK_UNREACHABLE, PageProblem::Offline},
      {io_domain(), G_IO_ERROR_HOST_UNREACHABLE, PageProblem::Offline},
      {io_domain(), G_IO_ERROR_CONNECTION_CLOSED, PageProblem::Reset},
      {io_domain(), G_IO_ERROR_PARTIAL_INPUT, PageProblem::Reset},  // "Connection terminated unexpectedly"
      {io_domain(), G_IO_ERROR_FAILED, PageProblem::LoadFailed},
      {g_quark_to_string(G_TLS_ERROR), G_TLS_ERROR_HANDSHAKE, PageProblem::LoadFailed},
      {"soup-session-error-quark", 0, PageProblem::LoadFailed},
      {"WebKitNetworkError", 399, PageProblem::LoadFailed},  // generic failure
      {"WebKitNetworkError", 303, PageProblem::LoadFailed},  // missing file
      {"WebKitPolicyError", 103, PageProblem::LoadFailed},   // restricted port
      // Stopped on purpose: the page stays as it was.
      {io_domain(), G_IO_ERROR_CANCELLED, std::nullopt},
      {"WebKitNetworkError", 302, std::nullopt},  // cancelled
      {"WebKitNetworkError", 301, std::nullopt},  // an address the view does not load
      {"WebKitPolicyError", 102, std::nullopt},   // became a download
      {"WebKitPolicyError", 101, std::nullopt},   // cannot show the address
      {"WebKitPolicyError", 100, std::nullopt},   // cannot show the content type
      {"WebKitPolicyError", 199, std::nullopt},
      {"WebKitPluginError", 204, std::nullopt},  // the media player takes over
      {"WebKitDownloadError", 400, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_load_failure(c.domain, c.code), c.problem) << c.domain << " " << c.code;
  }
}

// Every network problem is retried automatically, including the general LoadFailed, while
// certificate problems and crashes are not.
TEST(LoadFailure, OnlyNetworkProblemsRetryByThemselves) {
  for (auto problem : {PageProblem::Refused, PageProblem::HostNotFound, PageProblem::TimedOut, PageProblem::Offline,
                       PageProblem::Reset, PageProblem::LoadFailed}) {
    EXPECT_TRUE(retries_by_itself(problem));
  }
  EXPECT_FALSE(retries_by_itself(PageProblem::Certificate));
  EXPECT_FALSE(retries_by_itself(PageProblem::Crashed));
}

TEST(LoadFailure, RetriesStartAtTwoSecondsAndGrowToAMinute) {
  std::vector<std::chrono::seconds> delays;
  for (int attempt = 0; attempt < 8; ++attempt) delays.push_back(retry_delay(attempt));
  // The delay doubles from 2s per attempt (2, 4, 8, 16, 32) and stays at 60s from attempt 5 on.
  EXPECT_EQ(delays, (std::vector<std::chrono::seconds>{2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
  EXPECT_EQ(retry_delay(1000), 60s);  // no overflow however long the site stays down
}

// A first loss reloads, and so does one at least 30 seconds after the previous loss. A loss within
// 30 seconds shows the error page, and the boundary is exclusive: exactly 30s reloads.
TEST(PageLoss, ReloadUnlessThePreviousLossWasWithinThirtySeconds) {
  auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(respond_to_page_loss(std::nullopt, now), PageLossResponse::Reload);
  EXPECT_EQ(respond_to_page_loss(now - 1s, now), PageLossResponse::ShowErrorPage);
  EXPECT_EQ(respond_to_page_loss(now - 29s, now), PageLossResponse::ShowErrorPage);
  EXPECT_EQ(respond_to_page_loss(now - 30s, now), PageLossResponse::Reload);
  EXPECT_EQ(respond_to_page_loss(now - 5min, now), PageLossResponse::Reload);
}

// Outer white space is trimmed, and an empty or all-space title gives the fallback.
TEST(WindowTitle, ThePagesTitleOrTheFallbackWhileItHasNone) {
  EXPECT_EQ(window_title("Inbox (3)", "Zorvane"), "Inbox (3)");
  EXPECT_EQ(window_title("  Inbox \n", "Zorvane"), "Inbox");
  EXPECT_EQ(window_title("", "Zorvane"), "Zorvane");
  EXPECT_EQ(window_title(" \t ", "Zorvane"), "Zorvane");
  EXPECT_EQ(window_title("<b>x</b>", "Zorvane"), "<b>x</b>");  // a title is plain text
}

TEST(ErrorPage, EscapesMarkupAndRepairsBrokenText) {
  // Both quote kinds are escaped along with <, > and &, the single quote as &#39;.
  EXPECT_EQ(html_escape("<script>alert('x') & \"y\"</script>"),
            "&lt;script&gt;alert(&#39;x&#39;) &amp; &quot;y&quot;&lt;/script&gt;");
  EXPECT_EQ(html_escape("plain 文字"), "plain 文字");
  // The literal is split because \xff directly followed by b would be read as one hex escape. The
  // invalid byte becomes the UTF-8 replacement character, while valid non-ASCII text is kept.
  EXPECT_EQ(html_escape(std::string("a\xff"
                                    "b",
                                    3)),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(ErrorPage, HostOfTheAddressOrTheAddressItself) {
  // The port and path are dropped, and text that does not parse as an address comes back
  // unchanged.
  EXPECT_EQ(address_host("https://app.example.com:8443/a?b"), "app.example.com");
  EXPECT_EQ(address_host("not an address"), "not an address");
}

TEST(ErrorPage, TextsInBothLanguagesNameTheHost) {
  auto english = problem_text(PageProblem::Refused, "app.example.com");
  EXPECT_EQ(english.title, "The site isn't answering");
  // The host is placed into the sentence.
  EXPECT_EQ(english.sentence, "The server at app.example.com refused the connection; it may be restarting or down.");
  {
    // TextLanguage is scoped by these braces, so the checks after the block run in the default
    // language again.
    testing::TextLanguage in_chinese("zh_CN");
    auto chinese = problem_text(PageProblem::Certificate, "app.example.com");
    EXPECT_EQ(chinese.title, "此连接不安全");
    EXPECT_EQ(chinese.sentence, "与 app.example.com 的连接不安全，因此没有加载页面。");
  }
  for (auto problem : {PageProblem::Refused, PageProblem::HostNotFound, PageProblem::TimedOut, PageProblem::Offline,
                       PageProblem::Reset, PageProblem::LoadFailed, PageProblem::Certificate, PageProblem::Crashed}) {
    // Each problem, in both languages, must have a title and a sentence with no {host} placeholder
    // left.
    for (const char* language : {"en", "zh_CN"}) {
      testing::TextLanguage in(language);
      auto text = problem_text(problem, "h.example");
      EXPECT_FALSE(text.title.empty());
      EXPECT_FALSE(text.sentence.empty());
      EXPECT_EQ(text.sentence.find("{host}"), std::string::npos);
    }
  }
  EXPECT_EQ(problem_text(PageProblem::Crashed, "h").title, "The page stopped working");
}

TEST(ErrorPage, CertificateReasonsOnePerFlagInOrder) {
  // There is one sentence per flag, in a fixed order, unknown authority before expiry here.
  EXPECT_EQ(certificate_reasons(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_EXPIRED),
            (std::vector<std::string>{"The site's certificate is not issued by an authority this computer trusts.",
                                      "The site's certificate has expired."}));
  {
    testing::TextLanguage in_chinese("zh_CN");
    EXPECT_EQ(certificate_reasons(G_TLS_CERTIFICATE_BAD_IDENTITY),
              std::vector<std::string>{"该网站的证书是为另一个网站名称签发的。"});
  }
  // All seven validation flags give seven reasons, and no flag at all gives the single general
  // sentence.
  EXPECT_EQ(certificate_reasons(G_TLS_CERTIFICATE_VALIDATE_ALL).size(), 7u);
  EXPECT_EQ(certificate_reasons(0), std::vector<std::string>{"The site's certificate was not accepted."});
}

TEST(ErrorPage, AddressAndNetworkTextAreTextNeverMarkup) {
  // Both the address and the detail contain markup; the page must show them escaped and must not
  // contain their tags.
  ErrorPageContent content;
  content.problem = PageProblem::Reset;
  content.address = "https://site.example/<img src=x onerror=alert(1)>";
  content.detail = "</p><script>steal()</script>";
  std::string html = render_error_page(content);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("https://site.example/&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(html.find("&lt;/p&gt;&lt;script&gt;steal()&lt;/script&gt;"), std::string::npos);
  // Nothing is fetched from anywhere.
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

// A refused load gets Try again as the focused primary button, no Back button, no warning look,
// the note that it retries by itself, and no reasons list.
TEST(ErrorPage, ButtonsReasonsAndHintFollowTheProblem) {
  ErrorPageContent refused;
  refused.problem = PageProblem::Refused;
  refused.address = "http://127.0.0.1:8080/";
  std::string html = render_error_page(refused);
  // The apostrophe in the title is escaped as &#39;.
  EXPECT_NE(html.find("<title>The site isn&#39;t answering</title>"), std::string::npos);
  EXPECT_NE(html.find("<button type=\"button\" class=\"primary\" autofocus onclick=\"location.reload()\">Try again"
                      "</button>"),
            std::string::npos);
  EXPECT_EQ(html.find("history.back()"), std::string::npos);
  EXPECT_EQ(html.find("class=\"warning\""), std::string::npos);
  EXPECT_NE(html.find("This page tries again by itself."), std::string::npos);
  EXPECT_EQ(html.find("class=\"reasons\""), std::string::npos);

  ErrorPageContent certificate;
  certificate.problem = PageProblem::Certificate;
  certificate.address = "https://app.example.com/";
  certificate.tls_flags = G_TLS_CERTIFICATE_EXPIRED;
  // With offer_back set, Back takes the primary style and the focus.
  certificate.offer_back = true;
  {
    testing::TextLanguage in_chinese("zh_CN");
    html = render_error_page(certificate);
    // The lang attribute carries only the language part of zh_CN.
    EXPECT_NE(html.find("lang=\"zh\""), std::string::npos);
    // A warning of its own look, with Back as the focused action and Try again a plain button.
    EXPECT_NE(html.find("<body class=\"warning\">"), std::string::npos);
    EXPECT_NE(html.find("<button type=\"button\" class=\"primary\" autofocus onclick=\"history.back()\">返回</button>"),
              std::string::npos);
    EXPECT_NE(html.find("<button type=\"button\" onclick=\"location.reload()\">重试</button>"), std::string::npos);
    // The first and last autofocus being at the same place means there is exactly one.
    EXPECT_EQ(html.find("autofocus"), html.rfind("autofocus"));
    EXPECT_NE(html.find("<li>该网站的证书已过期。</li>"), std::string::npos);
    EXPECT_EQ(html.find("此页面会自动重试"), std::string::npos);  // a certificate is not retried by itself
    // The unsafe note appears only when Back is not offered.
    EXPECT_EQ(html.find("class=\"unsafe\""), std::string::npos);
  }

  // With no page behind, the page says there is no safe way on, and nothing is focused.
  certificate.offer_back = false;
  // Without Back, Try again stays a plain button and the unsafe note is shown.
  html = render_error_page(certificate);
  EXPECT_NE(html.find("<p class=\"unsafe\">This site can&#39;t be opened safely.</p>"), std::string::npos);
  EXPECT_EQ(html.find("history.back()"), std::string::npos);
  EXPECT_EQ(html.find("autofocus"), std::string::npos);
  EXPECT_NE(html.find("<button type=\"button\" onclick=\"location.reload()\">Try again</button>"), std::string::npos);
}

}  // namespace
}  // namespace zorvane
