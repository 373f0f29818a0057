/*
 * Drives restore_window_state and refresh_window_state through FakeWindow, a StatefulWindow that
 * answers from plain fields and logs each request as text. Each test compares the exact request
 * sequence or the resulting record. Restore applies a cached record as decorated, size, position,
 * maximize, fullscreen and show requests, and stops at the first rejection. With no record,
 * restore builds one from the window and shows it. Refresh reads states, logical size and position
 * back into a record, and keeps old values where the new ones cannot be used.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/window_state_logic.h"

namespace zorvane {
namespace {

// A window on one 1600x1000 screen that logs the requests it gets. The request or query
// named in `failing` fails.
constexpr ScreenRect main_screen{0, 0, 1600, 1000};

struct FakeWindow final : StatefulWindow {
  // connected feeds screens(), which restore uses to judge a saved position. on_screen feeds
  // current_screen(), whose rect and scale refresh uses.
  std::vector<ScreenRect> connected = std::vector<ScreenRect>(1, main_screen);
  std::optional<Screen> on_screen = Screen{main_screen, 1.0};
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool visible = true;
  PhysicalSize size{1000, 700};
  PhysicalPoint position{100, 50};
  // When has_position() reports false, restore sends no position and refresh takes none.
  bool positioned = true;
  // Names the one request or query that fails, written as it appears before the space in a log
  // entry.
  std::string failing;
  std::vector<std::string> log;

  Outcome<> request(const std::string& name, const std::string& detail = "") {
    // The request is logged before it can fail, so a rejected request still appears as the last
    // log entry.
    log.push_back(detail.empty() ? name : name + " " + detail);
    if (name == failing) return Failure{"rejected"};
    return {};
  }
  template <class T>
  Outcome<T> query(const std::string& name, T value) {
    if (name == failing) return Failure{"rejected"};
    return value;
  }

  // std::to_string has no bool overload, so true and false are logged as 1 and 0.
  Outcome<> set_decorated(bool on) override { return request("decorated", std::to_string(on)); }
  Outcome<> set_content_size(double w, double h) override {
    // int() truncates the sizes for the log, so 1024.9 would log as 1024.
    return request("size", std::to_string(int(w)) + "x" + std::to_string(int(h)));
  }
  Outcome<> set_outer_position(PhysicalPoint p) override {
    return request("position", std::to_string(p.x) + "," + std::to_string(p.y));
  }
  Outcome<> maximize() override { return request("maximize"); }
  Outcome<> set_fullscreen(bool on) override { return request("fullscreen", std::to_string(on)); }
  Outcome<> show_and_focus() override { return request("show"); }

  std::vector<ScreenRect> screens() override { return connected; }
  Outcome<bool> is_maximized() override { return query("is_maximized", maximized); }
  Outcome<bool> is_fullscreen() override { return query("is_fullscreen", fullscreen); }
  Outcome<bool> is_decorated() override { return query("is_decorated", decorated); }
  Outcome<bool> is_visible() override { return query("is_visible", visible); }
  Outcome<PhysicalSize> content_size() override { return query("content_size", size); }
  Outcome<std::optional<Screen>> current_screen() override { return query("current_screen", on_screen); }
  Outcome<PhysicalPoint> outer_position() override { return query("outer_position", position); }
  bool has_position() override { return positioned; }
};

using Log = std::vector<std::string>;

// The flags are maximized, visible, decorated and fullscreen, in that order, as the expected logs
// below show. This record asks for maximize and show with decorations turned off.
const WindowStateRecord saved{1024, 700, 30, 40, true, true, false, false};

TEST(WindowStateRestore, AppliesTheSavedRecordInOrderAndShowsWhenVisible) {
  FakeWindow window;
  WindowStateCache cache{{"kova", saved}, {"other", WindowStateRecord{1, 1, 1, 1}}};
  restore_window_state(cache, "kova", window);
  // The cache entry keeps the saved record, because restoring does not refresh it from the window.
  EXPECT_EQ(window.log, (Log{"decorated 0", "size 1024x700", "position 30,40", "maximize", "fullscreen 0", "show"}));
  EXPECT_EQ(cache.at("kova"), saved);

  FakeWindow hidden;
  WindowStateRecord not_visible = saved;
  not_visible.visible = false;
  not_visible.maximized = false;
  not_visible.fullscreen = true;
  cache["kova"] = not_visible;
  restore_window_state(cache, "kova", hidden);
  // A hidden record gets no show request, and maximize is skipped when its flag is off.
  EXPECT_EQ(hidden.log, (Log{"decorated 0", "size 1024x700", "position 30,40", "fullscreen 1"}));
}

TEST(WindowStateRestore, TheDefaultRecordRestoresNothing) {
  FakeWindow window;
  WindowStateCache cache{{"kova", WindowStateRecord{}}};
  restore_window_state(cache, "kova", window);
  // The default record yields no request at all, not even decorated or show.
  EXPECT_TRUE(window.log.empty());
  EXPECT_EQ(cache.at("kova"), WindowStateRecord{});
}

TEST(WindowStateRestore, APositionNotStrictlyInsideAScreenIsNotAppliedButTheSizeIs) {
  struct Case {
    std::int32_t x, y;
    bool applied;
  };
  const std::vector<ScreenRect> two_screens{{0, 0, 1600, 1000}, {1600, -200, 1280, 1024}};
  // A saved point counts only when left < x < left + width and top < y < top + height on some
  // connected screen. For example, 1599,999 passes on the first screen, and 2880 is the second
  // screen's right edge, 1600 + 1280.
  for (auto [x, y, applied] : std::vector<Case>{{0, 10, false},      // left edge
                                                {10, 0, false},      // top edge
                                                {1599, 999, true},   // last inner pixel
                                                {1600, 10, false},   // second screen's left edge
                                                {1700, -100, true},  // inside the second screen
                                                {2880, 10, false},   // right of everything
                                                {-50, 10, false},
                                                {5000, 5000, false}}) {
    FakeWindow window;
    window.connected = two_screens;
    WindowStateCache cache{{"kova", WindowStateRecord{900, 600, x, y}}};
    restore_window_state(cache, "kova", window);
    Log expected{"decorated 1", "size 900x600"};
    if (applied) expected.push_back("position " + std::to_string(x) + "," + std::to_string(y));
    expected.insert(expected.end(), {"fullscreen 0", "show"});
    EXPECT_EQ(window.log, expected) << x << "," << y;
  }
}

TEST(WindowStateRestore, ARejectedRequestStopsTheRest) {
  const Log all{"decorated 0", "size 1024x700", "position 30,40", "maximize", "fullscreen 0", "show"};
  for (std::size_t stop = 0; stop < all.size(); ++stop) {
    FakeWindow window;
    // The failing name is the text before the first space, so size 1024x700 gives size. For
    // maximize, find returns npos and substr keeps the whole word.
    window.failing = all[stop].substr(0, all[stop].find(' '));
    WindowStateCache cache{{"kova", saved}};
    restore_window_state(cache, "kova", window);
    // The expected log is the prefix that ends with the rejected request, so stop 2 keeps the
    // first three entries.
    EXPECT_EQ(window.log, Log(all.begin(), all.begin() + static_cast<long>(stop) + 1)) << window.failing;
  }
}

TEST(WindowStateRestore, WithoutARecordOneIsMadeFromTheWindowAndTheWindowIsShown) {
  FakeWindow window;
  window.visible = false;
  window.size = {2400, 1560};
  window.on_screen = Screen{{0, 0, 3200, 2000}, 2.0};
  WindowStateCache cache{{"other", saved}};
  restore_window_state(cache, "kova", window);
  EXPECT_EQ(window.log, Log{"show"});
  // The window's 2400x1560 at scale 2 becomes 1200x780. Position 100,50 and the states are copied,
  // so visible is stored as false even though a show is then requested.
  EXPECT_EQ(cache.at("kova"), (WindowStateRecord{1200, 780, 100, 50, false, false, true, false}));
  EXPECT_EQ(cache.at("other"), saved);
}

TEST(WindowStateRefresh, TakesSizeInLogicalUnitsPositionAndStates) {
  FakeWindow window;
  window.visible = false;  // minimised
  window.decorated = false;
  window.size = {1500, 900};
  window.position = {-300, 200};
  window.on_screen = Screen{{-1000, 0, 1000, 800}, 1.5};
  WindowStateRecord record = saved;
  ASSERT_TRUE(refresh_window_state(record, window));
  // 1500x900 at scale 1.5 gives 1000x600. The point -300,200 lies strictly inside x from -1000 to
  // 0 and y from 0 to 800, so it is taken.
  EXPECT_EQ(record, (WindowStateRecord{1000, 600, -300, 200, false, false, false, false}));
}

TEST(WindowStateRefresh, AMaximisedOrFullScreenWindowKeepsTheSizeAndPositionFromBefore) {
  for (bool fullscreen : {false, true}) {
    FakeWindow window;
    window.maximized = !fullscreen;
    window.fullscreen = fullscreen;
    window.size = {1600, 1000};
    window.position = {10, 10};
    WindowStateRecord record{900, 600, 30, 40};
    ASSERT_TRUE(refresh_window_state(record, window));
    // Only the four flags change, and the size and position stay 900x600 at 30,40.
    EXPECT_EQ(record, (WindowStateRecord{900, 600, 30, 40, !fullscreen, true, true, fullscreen}));
  }
}

TEST(WindowStateRefresh, KeepsTheOldPositionWhenTheNewOneIsNotStrictlyInsideItsScreen) {
  struct Case {
    PhysicalPoint position;
    std::optional<Screen> screen;
  };
  const Screen left{{0, 0, 1600, 1000}, 1.0};
  for (const auto& [position, screen] : std::vector<Case>{
           {{0, 50}, left},            // left edge
           {{50, 0}, left},            // top edge
           {{1700, 100}, left},        // off its screen
           {{100, 100}, std::nullopt}  // no screen
       }) {
    FakeWindow window;
    window.position = position;
    window.on_screen = screen;
    WindowStateRecord record{900, 600, 30, 40};
    ASSERT_TRUE(refresh_window_state(record, window));
    EXPECT_EQ(record.x, 30) << position.x << "," << position.y;
    EXPECT_EQ(record.y, 40);
    EXPECT_EQ(record.width, 1000);  // without a screen the scale is 1
  }
}

TEST(WindowStateRestoreAndRefresh, WithoutPositionsNoneIsAppliedOrTakenButSizeAndStatesAre) {
  // As on Wayland, where the window's offset in its own shadow would pass for a position.
  FakeWindow window;
  window.positioned = false;
  window.position = {26, 23};
  WindowStateCache cache{{"kova", saved}};
  restore_window_state(cache, "kova", window);
  EXPECT_EQ(window.log, (Log{"decorated 0", "size 1024x700", "maximize", "fullscreen 0", "show"}));

  window.maximized = false;
  WindowStateRecord record = saved;
  ASSERT_TRUE(refresh_window_state(record, window));
  // The old 30,40 survives. A fresh record keeps its default 0,0, while 1000 by 700 comes from the
  // window at scale 1.
  EXPECT_EQ(record, (WindowStateRecord{1000, 700, 30, 40, false, true, true, false}));
  WindowStateRecord fresh;
  ASSERT_TRUE(refresh_window_state(fresh, window));
  EXPECT_EQ(fresh, (WindowStateRecord{1000, 700, 0, 0, false, true, true, false}));
}

TEST(WindowStateRefresh, AnEmptySizeIsNotTaken) {
  FakeWindow window;
  window.size = {0, 700};
  WindowStateRecord record{900, 600, 30, 40};
  ASSERT_TRUE(refresh_window_state(record, window));
  EXPECT_EQ(record.width, 900);
  EXPECT_EQ(record.height, 600);
  // A zero width drops both dimensions, yet the position 100,50 is still taken.
  EXPECT_EQ(record.x, 100);
}

TEST(WindowStateRefresh, AFailedQueryEndsTheRefreshKeepingWhatWasRefreshed) {
  FakeWindow window;
  window.maximized = true;
  window.visible = false;
  window.failing = "content_size";
  WindowStateRecord record{900, 600, 30, 40};
  EXPECT_FALSE(refresh_window_state(record, window));
  // The states were taken before content_size failed, so maximized true and visible false stay,
  // while size and position are left unchanged.
  EXPECT_EQ(record, (WindowStateRecord{900, 600, 30, 40, true, false, true, false}));

  window.failing = "is_maximized";
  WindowStateRecord untouched{900, 600, 30, 40};
  EXPECT_FALSE(refresh_window_state(untouched, window));
  // A failure at is_maximized, the first query, leaves the record exactly as it was.
  EXPECT_EQ(untouched, (WindowStateRecord{900, 600, 30, 40}));
}

}  // namespace
}  // namespace zorvane
