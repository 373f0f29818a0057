/*
 * Checks how ZORVANE_DEBUG text is read into a selection of modules and how that selection picks
 * GLib log domains named "zorvane-" plus a module. It also checks that the module list matches the
 * G_LOG_DOMAIN definitions in the sources, and that the callback guard passes results through
 * while stopping exceptions. parse_debug_selection builds the selection that debug_selected is
 * then asked about. The domain check reads each .cpp file under src, found through source_path.
 */
#include "util/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/source_dir.h"
#include "util/callback_guard.h"

namespace zorvane {
namespace {

using Names = std::vector<std::string>;

// Each case gives the input text, the expected all flag, the known modules in the order listed,
// and the names that match no module.
TEST(DebugSelection, ReadsTheModuleListOfZorvaneDebug) {
  struct Case {
    const char* text;
    bool all;
    Names modules;
    Names unknown;
  };
  // Spaces around names and empty parts are dropped, and a repeated name counts once. "all" sets
  // the flag without being kept as a module, while other names beside it still are. Names match
  // only as written: letter case, the zorvane- prefix or an underscore make a name unknown.
  for (const auto& c : std::vector<Case>{
           {"", false, {}, {}},
           {"bridge", false, {"bridge"}, {}},
           {"bridge,downloads,window-state", false, {"bridge", "downloads", "window-state"}, {}},
           {" bridge , ,downloads,", false, {"bridge", "downloads"}, {}},
           {"bridge,bridge", false, {"bridge"}, {}},
           {"all", true, {}, {}},
           {"bridge,all", true, {"bridge"}, {}},
           {"Bridge,zorvane-bridge,window_state", false, {}, {"Bridge", "zorvane-bridge", "window_state"}},
           {",,", false, {}, {}},
       }) {
    auto selection = parse_debug_selection(c.text);
    EXPECT_EQ(selection.all, c.all) << c.text;
    EXPECT_EQ(selection.modules, c.modules) << c.text;
    EXPECT_EQ(selection.unknown, c.unknown) << c.text;
  }
}

// A module selects only "zorvane-" followed by its full name, so window-state does not pick
// "zorvane-window". A bare module name or an empty domain is never selected.
TEST(DebugSelection, SelectsTheDomainsOfTheNamedModulesOnly) {
  auto some = parse_debug_selection("bridge,window-state");
  EXPECT_TRUE(debug_selected(some, "zorvane-bridge"));
  EXPECT_TRUE(debug_selected(some, "zorvane-window-state"));
  EXPECT_FALSE(debug_selected(some, "zorvane-window"));
  EXPECT_FALSE(debug_selected(some, "zorvane-downloads"));
  EXPECT_FALSE(debug_selected(some, "bridge"));
  EXPECT_FALSE(debug_selected(some, ""));

  // all widens the choice to every zorvane- domain but to nothing outside that prefix.
  auto all = parse_debug_selection("all");
  EXPECT_TRUE(debug_selected(all, "zorvane-downloads"));
  // Other libraries' debug lines stay with G_MESSAGES_DEBUG.
  EXPECT_FALSE(debug_selected(all, "Gtk"));
  EXPECT_FALSE(debug_selected(all, "GLib-GIO"));
  // An empty selection picks no domain at all.
  EXPECT_FALSE(debug_selected(parse_debug_selection(""), "zorvane-bridge"));
}

// A module that logs under a name ZORVANE_DEBUG does not know could never be selected, and a
// listed name nothing logs under would select nothing.
TEST(DebugSelection, EveryLogDomainInTheSourcesIsAModuleAndEveryModuleIsUsed) {
  // Captures the module part of each domain definition, and only lower-case letters and hyphens
  // are matched, so a domain spelled otherwise is not counted here.
  const std::regex domain_line(R"re(#define G_LOG_DOMAIN "zorvane-([a-z-]+)")re");
  std::set<std::string> used;
  // Each file is read whole into one string so the regex can find every definition in it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(zorvane::testing::source_path("/src"))) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    std::string source = text.str();
    for (std::sregex_iterator match(source.begin(), source.end(), domain_line), end; match != end; ++match) {
      used.insert((*match)[1]);
    }
  }
  // Comparing sets ignores order and duplicates in log_modules, and a difference in either
  // direction fails.
  std::set<std::string> listed(log_modules.begin(), log_modules.end());
  EXPECT_EQ(used, listed);
}

// Throws for negative input so the guard's exception path runs; otherwise doubles, so 21 gives 42.
int thrower(int value) {
  if (value < 0) throw std::runtime_error("negative");
  return value * 2;
}

TEST(CallbackGuard, PassesResultsThroughAndStopsExceptions) {
  EXPECT_EQ(guarded<thrower>(21), 42);
  // When the wrapped function throws, the guarded call returns 0 instead.
  EXPECT_EQ(guarded<thrower>(-1), 0);
  EXPECT_EQ(function_name<thrower>(), "thrower");
  bool ran = false;
  // The body throws an int rather than a std::exception; the test passes only if call_guarded
  // stops it too, and ran proves the body actually executed.
  call_guarded("a body", [&] {
    ran = true;
    throw 7;
  });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace zorvane
