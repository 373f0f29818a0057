/*
 * Tests the data-folder and user-folder lookups with a fake environment from env_of and a
 * temporary home from TempFolder. Only the password-database fallback touches the real account.
 * prepare_data_dir creates <config>/<product name> on the first call, returns the same path on
 * later calls, and accepts whatever already exists there. It fails with the path it could not
 * create, or with an empty text when no product name is set. The UserDirs tests cover HOME falling
 * back to the password entry, XDG variables being used only when absolute, and the downloads
 * folder read from user-dirs.dirs.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/user_dirs.h"
#include "../support/env_of.h"
#include "../support/temp_folder.h"
#include "core/data_dir.h"

namespace zorvane {
namespace {
namespace fs = std::filesystem;
using TempHome = testing::TempFolder;

using testing::env_of;

// Settings with only product_name filled in; every other field keeps its default.
ShellSettings named(std::string product) {
  ShellSettings settings;
  settings.product_name = std::move(product);
  return settings;
}

TEST(DataDir, FirstStartCreatesItEmptyAndLaterStartsAcceptWhatIsThere) {
  TempHome home;
  auto env = env_of({{"HOME", home.path}});
  auto first = prepare_data_dir(named("Zorvane"), env);
  ASSERT_TRUE(first) << first.failure();
  EXPECT_EQ(first.value(), home.path / ".config" / "Zorvane");
  EXPECT_TRUE(fs::is_directory(first.value()));
  // The folder is created empty: prepare_data_dir puts nothing inside it.
  EXPECT_TRUE(fs::is_empty(first.value()));

  auto second = prepare_data_dir(named("Zorvane"), env);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), first.value());

  // A plain file already standing at the data path is accepted as it is, so prepare_data_dir does
  // not insist on a directory when the name exists.
  std::ofstream(home.path / ".config" / "Plain") << "x";
  auto plain = prepare_data_dir(named("Plain"), env);
  ASSERT_TRUE(plain);
  EXPECT_TRUE(fs::is_regular_file(plain.value()));
}

TEST(DataDir, Failures) {
  TempHome home;
  // HOME names a missing folder. The failure names the full target, and the missing home itself is
  // left uncreated, as the check below shows.
  auto missing = prepare_data_dir(named("Zorvane"), env_of({{"HOME", (home.path / "gone").string()}}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure(), "Can't create dir " + (home.path / "gone" / ".config" / "Zorvane").string());
  EXPECT_FALSE(fs::exists(home.path / "gone"));

  // Default settings have no product name, which gives a failure whose text is empty.
  auto unnamed = prepare_data_dir(ShellSettings{}, env_of({{"HOME", home.path}}));
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.failure(), "");
}

TEST(UserDirs, HomeAndXdgFolders) {
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  // An empty HOME is treated like an unset one, and both fall back to the password entry's home.
  EXPECT_EQ(home_dir(env_of({{"HOME", ""}})), fs::path(entry->pw_dir));
  EXPECT_EQ(home_dir(env_of({})), fs::path(entry->pw_dir));
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config, while an absolute one is used
  // as it is.
  EXPECT_EQ(config_dir(env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "relative"}})), fs::path("/h/.config"));
  EXPECT_EQ(config_dir(env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/x"}})), fs::path("/x"));
  EXPECT_EQ(data_home(env_of({{"HOME", "/h"}})), fs::path("/h/.local/share"));
  EXPECT_EQ(cache_home(env_of({{"HOME", "/h"}})), fs::path("/h/.cache"));
}

TEST(UserDirs, DownloadsFolderFromUserDirsFile) {
  TempHome home;
  auto env = env_of({{"HOME", home.path}});
  // With no user-dirs.dirs file, downloads default to HOME/Downloads.
  EXPECT_EQ(download_dir(env), home.path / "Downloads");
  fs::create_directories(home.path / ".config");
  // In order: $HOME is expanded; comment lines and leading spaces are skipped; "$HOME/" comes back
  // as the home path itself; an unquoted relative value falls back to the default; and a file
  // without the download key also falls back.
  const std::pair<const char*, fs::path> cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", home.path / "Fetched"},
      {"# comment\n  XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/srv/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home.path},
      {"XDG_DOWNLOAD_DIR=relative\n", home.path / "Downloads"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home.path / "Downloads"},
  };
  for (const auto& [content, expected] : cases) {
    // std::ofstream truncates, so each case sees only its own content.
    std::ofstream(home.path / ".config" / "user-dirs.dirs") << content;
    EXPECT_EQ(download_dir(env), expected) << content;
  }
}

}  // namespace
}  // namespace zorvane
