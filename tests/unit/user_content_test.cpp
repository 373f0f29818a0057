/*
 * Checks how the shell places and reads per-user content. wrapped_site_patterns turns remote
 * access rules into URL match patterns for one window label. profile_config_dir and user_files
 * locate the user stylesheet and script. read_user_file loads one of these files but refuses
 * anything that is not a small regular file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/profile.h"
#include "core/user_content.h"
#include "../support/temp_folder.h"

namespace zorvane::shell {
namespace {

TEST(UserContent, PatternsFollowTheRemoteAccessRule) {
  // Each rule gives a host, the window labels it covers and a flag. The rule whose host carries a
  // port yields no pattern in any case below.
  const std::vector<RemoteAccessRule> rules = {{"app.example.org", {"kova"}, true},
                                               {"other.example.org", {"popup"}, true},
                                               {"bad.example.org:8080", {"kova"}, true}};
  struct Case {
    const char* label;
    const char* start_page;
    std::vector<std::string> expected;
  };
  // In every case a matching rule yields its https pattern. An http pattern is added only when the
  // start page's scheme is http, matched without regard to case, and the start page's host plays
  // no part. A schemeless start page, or a label that no rule names, adds nothing.
  const Case cases[] = {
      {"kova", "https://app.example.org/start", {"https://app.example.org/*"}},
      {"kova", "http://app.example.org/", {"https://app.example.org/*", "http://app.example.org/*"}},
      {"kova", "HTTP://127.0.0.1:8000/", {"https://app.example.org/*", "http://app.example.org/*"}},
      {"kova", "index.html", {"https://app.example.org/*"}},
      {"popup", "https://app.example.org/", {"https://other.example.org/*"}},
      {"settings", "http://app.example.org/", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapped_site_patterns(rules, c.label, c.start_page), c.expected) << c.label << " " << c.start_page;
  }
}

TEST(UserContent, UserFilesLiveInTheConfigurationFolder) {
  EnvLookup env = [](const char* name) -> std::optional<std::string> {
    // Only HOME is set, so the folder falls back to HOME/.config followed by the identifier.
    if (std::string(name) == "HOME") return "/home/me";
    return std::nullopt;
  };
  shell::Settings settings;
  settings.identifier = "com.example.app";
  auto folder = profile_config_dir(env, settings);
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, "/home/me/.config/com.example.app");
  EXPECT_EQ(user_files(*folder).style_sheet, "/home/me/.config/com.example.app/user.css");
  EXPECT_EQ(user_files(*folder).script, "/home/me/.config/com.example.app/user.js");
  settings.profile = "work";  // each profile has its own
  // A named profile appends .profile_ and its name to the identifier's folder name.
  EXPECT_EQ(user_files(*profile_config_dir(env, settings)).style_sheet,
            "/home/me/.config/com.example.app.profile_work/user.css");
}

TEST(UserContent, ReadingUserFiles) {
  testing::TempFolder temp;
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(temp.path / name, std::ios::binary) << bytes;
  };
  write("user.css", "body { color: red }");
  // A file of exactly user_file_size_limit bytes is accepted, and one byte more is refused.
  write("full.css", std::string(user_file_size_limit, 'x'));
  write("over.css", std::string(user_file_size_limit + 1, 'x'));
  ASSERT_EQ(mkfifo((temp.path / "fifo.css").c_str(), 0600), 0);
  std::filesystem::create_directory(temp.path / "folder.css");
  std::filesystem::create_symlink(temp.path / "gone", temp.path / "dangling.css");

  auto read = read_user_file(temp.path / "user.css");
  ASSERT_TRUE(read) << read.failure();
  EXPECT_EQ(read.value(), "body { color: red }");
  // A missing file is not a failure. It succeeds with an empty value, while the refused files
  // below fail outright.
  auto missing = read_user_file(temp.path / "missing.css");
  ASSERT_TRUE(missing) << missing.failure();
  EXPECT_FALSE(missing.value());
  EXPECT_TRUE(read_user_file(temp.path / "full.css"));
  for (const char* refused : {"over.css", "fifo.css", "folder.css", "dangling.css"}) {
    EXPECT_FALSE(read_user_file(temp.path / refused)) << refused;
  }
}

}  // namespace
}  // namespace zorvane::shell
