#include "core/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../support/temp_folder.h"

namespace zorvane {
namespace {
namespace fs = std::filesystem;
using testing::read_all;
using testing::TempFolder;

EnvLookup home_env(const fs::path& home) {
  return [home](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "HOME") return home.string();
    return std::nullopt;
  };
}

shell::Settings settings_of(std::string profile) {
  shell::Settings settings;
  settings.product_name = "Mail Box";
  settings.identifier = "com.kova.675437";
  settings.application_id = "com.kova._675437";
  settings.profile = std::move(profile);
  return settings;
}

TEST(ProfileName, LettersDigitsDashAndUnderscoreUpTo32) {
  const std::pair<std::string, bool> cases[] = {
      {"work", true},
      {"Work-2", true},
      {"_", true},
      {"9", true},
      {std::string(32, 'z'), true},
      {"", false},
      {std::string(33, 'z'), false},
      {"a b", false},
      {"a.b", false},
      {"a/b", false},
      {"..", false},
      {"caf\xc3\xa9", false},
      {"tab\t", false},
      {"a$b", false},
      {"a%u", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(check_profile_name(name).ok(), valid) << name;
}

TEST(ProfileNames, TheDefaultProfileKeepsTheAppsOwnNames) {
  auto settings = settings_of("");
  EXPECT_EQ(profile_folder_name(settings), "com.kova.675437");
  EXPECT_EQ(profile_application_id(settings), "com.kova._675437");
  EXPECT_EQ(profile_display_name(settings), "Mail Box");
  EXPECT_EQ(profile_window_title("Inbox", ""), "Inbox");
  EXPECT_EQ(profile_config_dir(home_env("/h"), settings), fs::path("/h/.config/com.kova.675437"));
}

TEST(ProfileNames, ANamedProfileHasFoldersAndAnIdOfItsOwn) {
  auto settings = settings_of("9-to_5");
  EXPECT_EQ(profile_folder_name(settings), "com.kova.675437.profile_9-to_5");
  EXPECT_EQ(profile_application_id(settings), "com.kova._675437.profile_9-to_5");
  EXPECT_EQ(profile_display_name(settings), "Mail Box (9-to_5)");
  EXPECT_EQ(profile_window_title("Inbox", "work"), "Inbox \u2014 work");
  auto env = home_env("/h");
  EXPECT_EQ(profile_config_dir(env, settings), fs::path("/h/.config/com.kova.675437.profile_9-to_5"));
  EXPECT_EQ(profile_data_dir(env, settings), fs::path("/h/.local/share/com.kova.675437.profile_9-to_5"));
  EXPECT_EQ(profile_cache_dir(env, settings), fs::path("/h/.cache/com.kova.675437.profile_9-to_5"));
  EXPECT_EQ(app_cache_dir(env, settings), fs::path("/h/.cache/com.kova.675437"));  // shared
  EXPECT_EQ(profile_launcher_file(env, settings),
            fs::path("/h/.local/share/applications/com.kova._675437.profile_9-to_5.desktop"));
}

TEST(ProfileLauncher, ExecStartsTheProgramWithTheProfileAndTheAddress) {
  auto settings = settings_of("work");
  std::string entry = profile_launcher_entry(settings, "/usr/bin/com.kova._675437");
  EXPECT_NE(entry.find("\nName=Mail Box (work)\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nExec=/usr/bin/com.kova._675437 --profile work %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=com.kova._675437\n"), std::string::npos) << entry;
  // A path with spaces, quotes and a percent sign stays one argument.
  std::string odd = profile_launcher_entry(settings, "/opt/my \"apps\"/100%/zorvane");
  EXPECT_NE(odd.find("\nExec=\"/opt/my \\\\\"apps\\\\\"/100%%/zorvane\" --profile work %u\n"), std::string::npos)
      << odd;
}

TEST(ProfileLauncher, WrittenAtTheFirstStartOnlyAndRemovedWithTheData) {
  TempFolder home;
  auto env = home_env(home.path);
  auto work = settings_of("work");
  ASSERT_TRUE(add_launcher_of_new_profile(env, work, "/usr/bin/app"));
  fs::path launcher = *profile_launcher_file(env, work);
  EXPECT_EQ(read_all(launcher), profile_launcher_entry(work, "/usr/bin/app"));
  // The user removed the entry: a later start leaves it removed.
  fs::remove(launcher);
  ASSERT_TRUE(add_launcher_of_new_profile(env, work, "/usr/bin/app"));
  EXPECT_FALSE(fs::exists(launcher));
  // The default profile gets none.
  ASSERT_TRUE(add_launcher_of_new_profile(env, settings_of(""), "/usr/bin/app"));
  EXPECT_FALSE(fs::exists(home.path / ".config" / "com.kova.675437"));

  ASSERT_TRUE(add_launcher_of_new_profile(env, settings_of("home"), "/usr/bin/app"));
  fs::create_directories(*profile_data_dir(env, work) / "localstorage");
  std::ofstream(*profile_data_dir(env, work) / "cookies.sqlite") << "x";
  fs::create_directories(*profile_cache_dir(env, work));
  fs::create_directories(*profile_data_dir(env, settings_of("")));
  // A link inside the data is removed, never followed.
  fs::create_symlink(*profile_data_dir(env, settings_of("")), *profile_data_dir(env, work) / "link");

  ASSERT_TRUE(remove_profile_files(env, work));
  EXPECT_FALSE(fs::exists(*profile_config_dir(env, work)));
  EXPECT_FALSE(fs::exists(*profile_data_dir(env, work)));
  EXPECT_FALSE(fs::exists(*profile_cache_dir(env, work)));
  EXPECT_TRUE(fs::exists(*profile_data_dir(env, settings_of(""))));
  EXPECT_TRUE(fs::exists(*profile_launcher_file(env, settings_of("home"))));
  EXPECT_TRUE(fs::exists(*profile_config_dir(env, settings_of("home"))));

  auto again = remove_profile_files(env, work);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.failure(), "there is no profile \"work\"");
}

}  // namespace
}  // namespace zorvane
