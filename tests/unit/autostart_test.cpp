/*
 * Tests the login-autostart helpers: where the .desktop file goes, how an Exec argument is quoted,
 * what the entry holds, and set_start_at_login, which writes or removes that file. The environment
 * comes from env_of, so HOME and XDG_CONFIG_HOME are only what each test's map holds. File tests
 * run in a TempFolder used as home.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "../support/env_of.h"
#include "../support/temp_folder.h"
#include "core/autostart.h"

namespace zorvane::shell {
namespace {
namespace fs = std::filesystem;

using testing::env_of;

TEST(Autostart, FileIsTheDesktopFileNameInTheUsersAutostartFolder) {
  // XDG_CONFIG_HOME, when set, replaces HOME/.config.
  EXPECT_EQ(autostart_file(env_of({{"HOME", "/home/ann"}}), "com.example._1"),
            fs::path("/home/ann/.config/autostart/com.example._1.desktop"));
  EXPECT_EQ(autostart_file(env_of({{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}), "a.b"),
            fs::path("/cfg/autostart/a.b.desktop"));
}

TEST(Autostart, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    std::string_view argument, expected;
  };
  // A space, quote, dollar or backslash makes the argument quoted, with quote, dollar and
  // backslash escaped by a backslash and every backslash then doubled again; e.g. a"b becomes
  // a\"b, then a\\"b inside quotes. '%' is doubled quoted or not, and an empty argument becomes a
  // pair of quotes.
  const Case cases[] = {
      {"/usr/bin/com.example.app", "/usr/bin/com.example.app"},
      {"/home/ann/my apps/zorvane", "\"/home/ann/my apps/zorvane\""},
      {"/opt/a\"b", "\"/opt/a\\\\\"b\""},  // quote escaped, then the backslash escaped again
      {"/opt/$HOME", "\"/opt/\\\\$HOME\""},
      {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
      {"/opt/100%", "/opt/100%%"},
      {"/opt/100% x", "\"/opt/100%% x\""},
      {"/opt/a'b", "\"/opt/a'b\""},
      {"", "\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.argument), c.expected) << c.argument;
}

TEST(Autostart, EntryStartsTheProgramHidden) {
  // The name's backslash is doubled, and Exec gets --hidden after the program.
  EXPECT_EQ(autostart_entry("Mail\\Box", "com.example.mail", "/usr/bin/com.example.mail"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Mail\\\\Box\n"
            "Icon=com.example.mail\n"
            "Exec=/usr/bin/com.example.mail --hidden\n"
            "X-GNOME-Autostart-enabled=true\n");
}

TEST(Autostart, TurnedOnAndOffInTheUsersFolderOnly) {
  testing::TempFolder home;
  auto env = env_of({{"HOME", home.path.string()}});
  fs::path file = home.path / ".config" / "autostart" / "com.example.mail.desktop";
  ASSERT_TRUE(set_start_at_login(env, true, "Mail", "com.example.mail", "/usr/bin/com.example.mail"));
  EXPECT_EQ(testing::read_all(file), autostart_entry("Mail", "com.example.mail", "/usr/bin/com.example.mail"));
  // Written with mode 0644, compared on the permission bits only.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0644));
  // On again replaces it whole; off removes it, and off again is no failure.
  ASSERT_TRUE(set_start_at_login(env, true, "Mail", "com.example.mail", "/opt/mail"));
  EXPECT_NE(testing::read_all(file).find("Exec=/opt/mail --hidden\n"), std::string::npos);
  ASSERT_TRUE(set_start_at_login(env, false, "Mail", "com.example.mail", "/opt/mail"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(set_start_at_login(env, false, "Mail", "com.example.mail", "/opt/mail"));
}

TEST(Autostart, AFolderThatCannotBeMadeIsOneClearFailure) {
  testing::TempFolder home;
  fs::create_directories(home.path / ".config");
  // A regular file where the autostart folder should be makes creating the folder fail.
  std::ofstream(home.path / ".config" / "autostart") << "a file where the folder should be";
  auto done = set_start_at_login(env_of({{"HOME", home.path.string()}}), true, "Mail", "m.a", "/usr/bin/m.a");
  ASSERT_FALSE(done);
  std::string expected =
      "Start at login was not turned on: cannot write " + (home.path / ".config/autostart/m.a.desktop").string() + ": ";
  // The failure is one line that starts with the fixed message and the file's path; the system's
  // reason follows.
  EXPECT_EQ(done.failure().rfind(expected, 0), 0u) << done.failure();
  EXPECT_EQ(done.failure().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace zorvane::shell
