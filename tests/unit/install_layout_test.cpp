/*
 * Checks that extension and locale folders are derived from the executable's own path and the id
 * passed in. An unpacked or relocated install therefore finds its data relative to itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/install_layout.h"

namespace zorvane {
namespace {

using std::filesystem::path;

// The first folder is webext beside the executable. The second climbs from bin to lib/<id>/webext.
// For the build-tree path only the first entry is checked.
TEST(InstallLayout, ExtensionFoldersFollowTheProgramsOwnLocation) {
  EXPECT_EQ(extension_folders("/usr/bin/org.example.Notes", "org.example.Notes"),
            (std::vector<path>{"/usr/bin/webext", "/usr/lib/org.example.Notes/webext"}));
  // An unpacked or relocated install, and the build tree.
  EXPECT_EQ(extension_folders("/tmp/root/opt/x/bin/com.kova._675437", "com.kova._675437"),
            (std::vector<path>{"/tmp/root/opt/x/bin/webext", "/tmp/root/opt/x/lib/com.kova._675437/webext"}));
  EXPECT_EQ(extension_folders("/work/build/zorvane", "com.kova._675437")[0], path("/work/build/webext"));
}

// Same pattern: locale beside the executable, then share/<id>/locale.
TEST(InstallLayout, LocaleFoldersFollowTheProgramsOwnLocation) {
  EXPECT_EQ(locale_folders("/usr/bin/org.example.Notes", "org.example.Notes"),
            (std::vector<path>{"/usr/bin/locale", "/usr/share/org.example.Notes/locale"}));
  EXPECT_EQ(locale_folders("/work/build/zorvane", "com.kova._675437")[0], path("/work/build/locale"));
}

}  // namespace
}  // namespace zorvane
