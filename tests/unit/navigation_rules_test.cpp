/*
 * Checks the address rules the view uses. classify_address sorts an address by its scheme into
 * those the engine loads, those handed to another application, and those refused.
 * route_opened_link decides whether a link opened from a page stays in the view, goes to the
 * default handler or is refused, comparing the link's host with the page's. is_web_address accepts
 * only http or https with a host. popup_size fits a requested popup size to the screen's work
 * area.
 */
#include "core/navigation_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvane {
namespace {

TEST(NavigationRules, AddressesAreClassifiedByTheirScheme) {
  // Schemes are compared without letter case, as HTTP and MailTo show, and only mailto and tel are
  // handed off. Text without a scheme before a colon, such as "mailto" alone, a path or the empty
  // string, is refused.
  const std::pair<std::string, AddressKind> cases[] = {
      {"https://example.com/a", AddressKind::Engine},
      {"HTTP://example.com/", AddressKind::Engine},
      {"zorvane://localhost/index.html", AddressKind::Engine},
      {"about:blank", AddressKind::Engine},
      {"data:text/html,<p>x</p>", AddressKind::Engine},
      {"blob:https://example.com/6f1c", AddressKind::Engine},
      {"file:///tmp/dropped.txt", AddressKind::Engine},
      {"javascript:void(0)", AddressKind::Engine},
      {"webkit-pdfjs-viewer://pdfjs/web/viewer.html?file=x", AddressKind::Engine},
      {"mailto:someone@example.com?subject=Hi%20there", AddressKind::Handoff},
      {"MailTo:someone@example.com", AddressKind::Handoff},
      {"tel:+1-555-0100", AddressKind::Handoff},
      {"ftp://example.com/file", AddressKind::Refused},
      {"intent://scan/#Intent;scheme=zxing;end", AddressKind::Refused},
      {"slack://open", AddressKind::Refused},
      {"view-source:https://example.com/", AddressKind::Refused},
      {"sms:+15550100", AddressKind::Refused},
      {"mailto", AddressKind::Refused},  // no scheme at all
      {"/relative/path", AddressKind::Refused},
      {"", AddressKind::Refused},
  };
  for (const auto& [address, kind] : cases) EXPECT_EQ(classify_address(address), kind) << address;
}

TEST(NavigationRules, OpenedLinksToAnotherHostGoToTheDefaultBrowser) {
  const std::string page = "http://127.0.0.1:47391/start";
  const std::pair<std::string, LinkRoute> cases[] = {
      {"http://127.0.0.1:47391/other?q=1#f", LinkRoute::InView},
      {"https://127.0.0.1:47391/other", LinkRoute::InView},  // scheme not compared, as location.host
      {"http://localhost:47391/other", LinkRoute::DefaultHandler},
      {"http://127.0.0.1:8080/other", LinkRoute::DefaultHandler},
      {"http://127.0.0.1/other", LinkRoute::DefaultHandler},
      {"https://example.com/", LinkRoute::DefaultHandler},
      {"mailto:someone@example.com", LinkRoute::DefaultHandler},
      {"tel:+15550100", LinkRoute::DefaultHandler},
      {"data:text/plain,x", LinkRoute::InView},
      {"blob:http://127.0.0.1:47391/1d2c", LinkRoute::InView},
      {"javascript:void(0)", LinkRoute::InView},
      {"zorvane://localhost/index.html", LinkRoute::InView},
      {"slack://open", LinkRoute::Refused},
      {"", LinkRoute::Refused},
  };
  for (const auto& [link, route] : cases) EXPECT_EQ(route_opened_link(link, page), route) << link;

  // Default ports and letter case do not make another host.
  EXPECT_EQ(route_opened_link("https://Example.COM:443/a", "https://example.com/b"), LinkRoute::InView);
  EXPECT_EQ(route_opened_link("http://example.com:80/a", "http://EXAMPLE.com/b"), LinkRoute::InView);
  // A page without a host of its own has no link of its own host.
  EXPECT_EQ(route_opened_link("https://example.com/", "about:blank"), LinkRoute::DefaultHandler);
  // Although the zorvane address has localhost after its scheme, it is not taken as a page host
  // here.
  EXPECT_EQ(route_opened_link("https://example.com/", "zorvane://localhost/index.html"), LinkRoute::DefaultHandler);
  EXPECT_EQ(route_opened_link("https://example.com/", ""), LinkRoute::DefaultHandler);
}

TEST(NavigationRules, WebAddressesNeedHttpOrHttpsAndAHost) {
  EXPECT_TRUE(is_web_address("https://example.com"));
  EXPECT_TRUE(is_web_address("HTTP://example.com:8080/x"));
  // http:relative has the scheme but no // and host, and example.com has no scheme, so both are
  // refused.
  EXPECT_FALSE(is_web_address("http:relative"));
  EXPECT_FALSE(is_web_address("mailto:someone@example.com"));
  EXPECT_FALSE(is_web_address("ftp://example.com/"));
  EXPECT_FALSE(is_web_address("example.com"));
}

TEST(NavigationRules, PopupsAreSizedFromTheirRequestWithinTheScreen) {
  struct Case {
    int width, height, area_width, area_height;
    PopupSize expected;
  };
  // A zero or negative side falls back to 500 wide or 600 high, each on its own. The upper bound
  // is the work area less 48 on each axis, so 1600x1000 caps at 1552x952. The 200x150 minimum
  // yields to that bound, so a 300x100 area gives 252x52. With no work area known, the request
  // passes unchanged.
  const Case cases[] = {
      {480, 640, 1600, 1000, {480, 640}},    {0, 0, 1600, 1000, {500, 600}},  // no size named: the default
      {480, 0, 1600, 1000, {480, 600}},                                       // one named
      {5000, 4000, 1600, 1000, {1552, 952}},                                  // bounded by the work area less the frame
      {50, 20, 1600, 1000, {200, 150}},                                       // at least a usable window
      {-5, -5, 1600, 1000, {500, 600}},      {800, 700, 0, 0, {800, 700}},    // no work area known
      {500, 600, 300, 100, {252, 52}},                                        // a tiny screen wins over the minimum
  };
  for (const auto& c : cases) {
    EXPECT_EQ(popup_size(c.width, c.height, c.area_width, c.area_height), c.expected)
        << c.width << "x" << c.height << " in " << c.area_width << "x" << c.area_height;
  }
}

}  // namespace
}  // namespace zorvane
