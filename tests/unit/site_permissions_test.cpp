#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/site_permissions.h"
#include "../support/temp_folder.h"

namespace zorvane {
namespace {
namespace fs = std::filesystem;
using testing::read_all;
using testing::TempFolder;

const std::vector<RemoteAccessRule> rules{{"mail.example.com", {"main"}, true}};

TEST(SitePermissions, OriginsAreSchemeHostAndANonDefaultPort) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"https://Mail.Example.com/inbox?x=1#y", "https://mail.example.com"},
      {"HTTPS://mail.example.com:443/", "https://mail.example.com"},
      {"http://127.0.0.1:47391/start", "http://127.0.0.1:47391"},
      {"http://user:pw@host:80/", "http://host"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"file:///etc/passwd", std::nullopt},
      {"about:blank", std::nullopt},
      {"zorvane://localhost/index.html", std::nullopt},
      {"not a url", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of_url(c.url), c.origin) << c.url;
}

TEST(SitePermissions, TheWrappedSiteIsAskedThenItsRememberedAnswerHolds) {
  PermissionMemory memory;
  auto first = decide_permission("https://mail.example.com/inbox", "main", PermissionKind::notifications, rules, memory);
  EXPECT_EQ(first.verdict, PermissionVerdict::ask);
  EXPECT_EQ(first.origin, "https://mail.example.com");
  EXPECT_EQ(first.host, "mail.example.com");

  memory[{"https://mail.example.com", PermissionKind::notifications}] = PermissionAnswer::allow;
  memory[{"https://mail.example.com", PermissionKind::geolocation}] = PermissionAnswer::block;
  EXPECT_EQ(decide_permission("https://mail.example.com/", "main", PermissionKind::notifications, rules, memory).verdict,
            PermissionVerdict::grant);
  EXPECT_EQ(decide_permission("https://mail.example.com/", "main", PermissionKind::geolocation, rules, memory).verdict,
            PermissionVerdict::refuse);
  // Answers are per kind and per origin: another port or scheme is asked anew.
  EXPECT_EQ(decide_permission("https://mail.example.com/", "main", PermissionKind::camera, rules, memory).verdict,
            PermissionVerdict::ask);
  EXPECT_EQ(decide_permission("http://mail.example.com/", "main", PermissionKind::notifications, rules, memory).verdict,
            PermissionVerdict::ask);
}

TEST(SitePermissions, OtherSitesAreRefusedWithoutAsking) {
  PermissionMemory memory{{{"https://evil.example.com", PermissionKind::notifications}, PermissionAnswer::allow}};
  for (const char* url : {"https://evil.example.com/", "https://sub.mail.example.com/", "https://example.com/",
                          "https://mail.example.com.evil.net/", "file:///home/u/page.html", "about:blank",
                          "zorvane://localhost/index.html", ""}) {
    EXPECT_EQ(decide_permission(url, "main", PermissionKind::notifications, rules, memory).verdict,
              PermissionVerdict::refuse)
        << url;
  }
  // The wrapped site in a window its rule does not list.
  EXPECT_EQ(decide_permission("https://mail.example.com/", "other", PermissionKind::notifications, rules, {}).verdict,
            PermissionVerdict::refuse);
}

TEST(SitePermissions, OnlyTheWrappedSiteIsAllowedNotificationsBeforeAnyPageLoads) {
  PermissionMemory memory{
      {{"https://mail.example.com", PermissionKind::notifications}, PermissionAnswer::allow},
      {{"http://mail.example.com:8080", PermissionKind::notifications}, PermissionAnswer::allow},
      {{"https://mail.example.com", PermissionKind::geolocation}, PermissionAnswer::allow},
      // Written by hand, or kept from a build for another domain.
      {{"https://evil.example.com", PermissionKind::notifications}, PermissionAnswer::allow},
      {{"https://sub.mail.example.com", PermissionKind::notifications}, PermissionAnswer::allow},
      {{"https://old.example.com", PermissionKind::notifications}, PermissionAnswer::block},
  };
  NotificationOrigins origins = notification_origins(memory, rules);
  EXPECT_EQ(origins.allowed, (std::vector<std::string>{"http://mail.example.com:8080", "https://mail.example.com"}));
  EXPECT_EQ(origins.blocked, std::vector<std::string>{"https://old.example.com"});
}

TEST(SitePermissions, PromptSaysWhoWantsWhat) {
  EXPECT_EQ(permission_prompt_text("mail.example.com", PermissionKind::notifications),
            "mail.example.com wants to show notifications");
  EXPECT_EQ(permission_prompt_text("h", PermissionKind::geolocation), "h wants to know your location");
  EXPECT_EQ(permission_prompt_text("h", PermissionKind::camera_and_microphone), "h wants to use your camera and microphone");
  EXPECT_EQ(permission_prompt_text("h", PermissionKind::screen_sharing), "h wants to share your screen");
}

TEST(SitePermissions, TheFileRoundTripsEveryKindAndAnswer) {
  PermissionMemory memory;
  for (auto kind : {PermissionKind::notifications, PermissionKind::geolocation, PermissionKind::camera,
                    PermissionKind::microphone, PermissionKind::camera_and_microphone, PermissionKind::screen_sharing}) {
    memory[{"https://a.example", kind}] = PermissionAnswer::allow;
    memory[{"http://127.0.0.1:47391", kind}] = PermissionAnswer::block;
  }
  EXPECT_EQ(decode_permissions(encode_permissions(memory)), memory);
  EXPECT_EQ(decode_permissions(encode_permissions({})), PermissionMemory{});
}

TEST(SitePermissions, UnreadableLinesAreSkippedAndTheLaterAnswerWins) {
  std::string text =
      "# a note\r\n"
      "allow notifications https://a.example\r\n"
      "allow notifications https://a.example/path\n"       // not an origin
      "allow notifications https://A.example\n"            // not as written by the program
      "maybe notifications https://b.example\n"
      "allow teleport https://b.example\n"
      "allow notifications file:///x\n"
      "allow  notifications https://b.example\n"
      "allow notifications https://b.example trailing\n"
      "allow notifications\n"
      "allow\n"
      "\n"
      + std::string("allow geolocation https://c.example\0\xff\n", 38) +
      "block notifications https://a.example\n"
      "allow camera https://a.example";  // no final newline
  PermissionMemory expected{{{"https://a.example", PermissionKind::notifications}, PermissionAnswer::block},
                            {{"https://a.example", PermissionKind::camera}, PermissionAnswer::allow}};
  EXPECT_EQ(decode_permissions(text), expected);
}

TEST(SitePermissions, DecodingAnyBytesNeverFails) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 256));
  for (std::size_t cut = 0; cut < bytes.size(); cut += 97) (void)decode_permissions(std::string_view(bytes).substr(cut));
  SUCCEED();
}

TEST(SitePermissionsFile, LiesInTheDataFolderUnderTheIdentifier) {
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "XDG_DATA_HOME") return "/data";
    return std::nullopt;
  };
  EXPECT_EQ(permissions_file(env, "com.kova.675437"), fs::path("/data/com.kova.675437/site-permissions"));
}

TEST(SitePermissionsFile, SavedAnswersLoadBackAndOnlyTheUserMayReadThem) {
  TempFolder folder;
  fs::path file = folder.path / "data" / "app" / "site-permissions";
  PermissionMemory memory{{{"https://a.example", PermissionKind::notifications}, PermissionAnswer::allow}};
  auto saved = save_permissions_file(file, memory);
  ASSERT_TRUE(saved) << saved.failure();
  EXPECT_EQ(load_permissions_file(file), memory);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  // Saving again replaces the file and leaves no temporary behind.
  memory[{"https://a.example", PermissionKind::notifications}] = PermissionAnswer::block;
  ASSERT_TRUE(save_permissions_file(file, memory));
  EXPECT_EQ(load_permissions_file(file), memory);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(SitePermissionsFile, AFailedSaveSaysSoAndLeavesNoTemporaryFile) {
  TempFolder folder;
  std::ofstream(folder.path / "blocker") << "x";
  EXPECT_FALSE(save_permissions_file(folder.path / "blocker" / "site-permissions", {}));

  // The rename fails: a non-empty folder has the file's name.
  fs::path file = folder.path / "site-permissions";
  fs::create_directories(file / "inside");
  EXPECT_FALSE(save_permissions_file(file, {{{"https://a.example", PermissionKind::camera}, PermissionAnswer::allow}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);
}

TEST(SitePermissionsFile, OnlyARegularFileWithinTheLimitIsRead) {
  TempFolder folder;
  EXPECT_TRUE(load_permissions_file(folder.path / "missing").empty());
  EXPECT_TRUE(load_permissions_file(folder.path).empty());  // a folder

  fs::path fifo = folder.path / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(load_permissions_file(fifo).empty());  // returns at once, no writer needed

  std::string line = "allow notifications https://a.example\n";
  fs::path big = folder.path / "big";
  {
    std::ofstream out(big, std::ios::binary);
    out << line << std::string(permissions_file_limit, '#');
  }
  EXPECT_TRUE(load_permissions_file(big).empty());

  fs::path target = folder.path / "target";
  std::ofstream(target, std::ios::binary) << line;
  fs::create_symlink(target, folder.path / "link");
  EXPECT_EQ(load_permissions_file(folder.path / "link").size(), 1u);  // a link to a regular file is followed
}

}  // namespace
}  // namespace zorvane
