/*
 * Tests decide_bridge_call, which maps a page's call by facility name to a BridgeFacility after
 * its access checks, and reply_text. from_the_site builds an https call from example.org in window
 * kova, which both rule lists admit. Each test then changes only the field it is about.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge_policy.h"

namespace zorvane {
namespace {

const std::vector<RemoteAccessRule> commands_only = {
    {.domain = "example.org", .windows = {"kova"}, .shell_api = false}};
const std::vector<RemoteAccessRule> with_shell_api = {
    {.domain = "example.org", .windows = {"kova"}, .shell_api = true}};

BridgeRequest from_the_site(std::string_view facility, std::string_view payload = "") {
  return BridgeRequest{.facility = facility,
                       .payload = payload,
                       .frame_url = "https://example.org/page",
                       .stale = false,
                       .window_label = "kova",
                       .start_page = "https://example.org/",
                       .error_page_shown = false};
}

TEST(BridgePolicy, EachFacilityByName) {
  struct Case {
    const char* facility;
    BridgeFacility expected;
  };
  // Each name maps to one facility; with_shell_api lets every one of them through.
  for (auto [facility, expected] :
       {Case{"invoke", BridgeFacility::Invoke}, Case{"open", BridgeFacility::Open},
        Case{"start_dragging", BridgeFacility::StartDragging}, Case{"is_fullscreen", BridgeFacility::IsFullscreen},
        Case{"set_fullscreen", BridgeFacility::SetFullscreen}, Case{"set_app_badge", BridgeFacility::SetAppBadge}}) {
    SCOPED_TRACE(facility);
    auto decided = decide_bridge_call(from_the_site(facility), with_shell_api);
    ASSERT_TRUE(decided) << decided.failure();
    EXPECT_EQ(decided.value().facility, expected);
  }
  EXPECT_TRUE(decide_bridge_call(from_the_site("set_fullscreen", "true"), with_shell_api).value().fullscreen);
  // Only the exact payload "true" turns fullscreen on; any other text, upper case or 1 included,
  // means off.
  for (const char* off : {"false", "", "TRUE", "1"}) {
    EXPECT_FALSE(decide_bridge_call(from_the_site("set_fullscreen", off), with_shell_api).value().fullscreen) << off;
  }
}

TEST(BridgePolicy, RefusalsInOrder) {
  auto on_error_page = from_the_site("invoke");
  on_error_page.error_page_shown = true;
  // Refused though the rule admits the call, so the error-page check stands on its own.
  auto refused = decide_bridge_call(on_error_page, with_shell_api);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.failure(), "refused: the window shows an error page");

  // Commands need only the rule; the shell's own facilities, and so any unknown name, need
  // its shell_api as well.
  EXPECT_TRUE(decide_bridge_call(from_the_site("invoke"), commands_only));
  EXPECT_TRUE(decide_bridge_call(from_the_site("set_app_badge", "3"), commands_only));
  auto open = decide_bridge_call(from_the_site("open"), commands_only);
  auto unknown_without_api = decide_bridge_call(from_the_site("no_such_thing"), commands_only);
  ASSERT_FALSE(open);
  ASSERT_FALSE(unknown_without_api);
  // An unknown name counts as a shell facility: without shell_api it gets the same refusal as
  // open, not the unknown-name message.
  EXPECT_EQ(unknown_without_api.failure(), open.failure());

  auto unknown = decide_bridge_call(from_the_site("no_such_thing"), with_shell_api);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.failure(), "the bridge offers no facility \"no_such_thing\"");

  // A frame of another host is refused for a command and a plain facility alike.
  for (const char* facility : {"invoke", "set_app_badge"}) {
    auto other_site = from_the_site(facility);
    other_site.frame_url = "https://example.com/";
    EXPECT_FALSE(decide_bridge_call(other_site, with_shell_api)) << facility;
  }
}

TEST(BridgePolicy, RepliesAreUtf8) {
  EXPECT_EQ(reply_text("\"caf\xc3\xa9\""), "\"caf\xc3\xa9\"");
  // Valid UTF-8 passes unchanged; a stray 0xFF byte becomes U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(reply_text("bad \xff byte"), "bad \xef\xbf\xbd byte");
}

}  // namespace
}  // namespace zorvane
