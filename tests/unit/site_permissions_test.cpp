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
constexpr std::string_view start = "https://mail.example.com/";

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
  auto first =
      decide_permission("https://mail.example.com/inbox", "main", start, PermissionKind::notifications, rules, memory);
  EXPECT_EQ(first.verdict, PermissionVerdict::ask);
  EXPECT_EQ(first.origin, "https://mail.example.com");
  EXPECT_EQ(first.asker, "mail.example.com");

  memory[{"https://mail.example.com", PermissionKind::notifications}] = PermissionAnswer::allow;
  memory[{"https://mail.example.com", PermissionKind::geolocation}] = PermissionAnswer::block;
  EXPECT_EQ(decide_permission("https://mail.example.com/", "main", start, PermissionKind::notifications, rules, memory)
                .verdict,
            PermissionVerdict::grant);
  EXPECT_EQ(
      decide_permission("https://mail.example.com/", "main", start, PermissionKind::geolocation, rules, memory).verdict,
      PermissionVerdict::refuse);
  // Answers are per kind and per origin: another port or scheme is asked anew.
  EXPECT_EQ(
      decide_permission("https://mail.example.com/", "main", start, PermissionKind::camera, rules, memory).verdict,
      PermissionVerdict::ask);
  EXPECT_EQ(decide_permission("http://mail.example.com:8080/", "main", "http://mail.example.com:8080/",
                              PermissionKind::notifications, rules, memory)
                .verdict,
            PermissionVerdict::ask);
}

TEST(SitePermissions, PlainHttpPagesAreTheWrappedSitesOnlyWhereItsStartPageIsPlainHttp) {
  // Anyone on the network path can forge a plain-http page of an https site: refused unasked,
  // even with an answer on file.
  PermissionMemory memory{{{"http://mail.example.com", PermissionKind::camera}, PermissionAnswer::allow}};
  for (std::string_view start_page : {"https://mail.example.com/", "zorvane://localhost/index.html", ""}) {
    for (auto kind : {PermissionKind::notifications, PermissionKind::geolocation, PermissionKind::camera}) {
      auto decision = decide_permission("http://mail.example.com/inbox", "main", start_page, kind, rules, memory);
      EXPECT_EQ(decision.verdict, PermissionVerdict::refuse) << start_page;
      EXPECT_EQ(decision.refusal, "a plain-http page of a site that is not plain http");
    }
  }
  EXPECT_EQ(decide_permission("http://mail.example.com/", "main", "http://mail.example.com/", PermissionKind::camera,
                              rules, memory)
                .verdict,
            PermissionVerdict::grant);
  // An https page is the site's on a plain-http start page too.
  EXPECT_EQ(decide_permission("https://mail.example.com/", "main", "http://mail.example.com/",
                              PermissionKind::geolocation, rules, memory)
                .verdict,
            PermissionVerdict::ask);
  // Notification answers for plain-http origins reach the web view only on such a site.
  PermissionMemory notifications{{{"http://mail.example.com", PermissionKind::notifications}, PermissionAnswer::allow}};
  EXPECT_TRUE(notification_origins(notifications, rules, "https://mail.example.com/").allowed.empty());
  EXPECT_EQ(notification_origins(notifications, rules, "http://mail.example.com/").allowed,
            std::vector<std::string>{"http://mail.example.com"});
}

TEST(SitePermissions, ThePromptNamesTheWholeOriginWhereItDiffersFromTheStartPages) {
  struct Case {
    const char* page;
    const char* start_page;
    const char* asker;
  };
  const Case cases[] = {
      {"https://mail.example.com/inbox", "https://mail.example.com/", "mail.example.com"},
      {"https://mail.example.com:443/", "https://mail.example.com:443/start", "mail.example.com"},
      {"https://mail.example.com:8443/", "https://mail.example.com/", "https://mail.example.com:8443"},
      {"https://mail.example.com/", "https://mail.example.com:8443/", "https://mail.example.com"},
      {"https://mail.example.com/", "http://mail.example.com/", "https://mail.example.com"},
      {"http://mail.example.com:9000/", "http://mail.example.com:8000/", "http://mail.example.com:9000"},
      {"https://mail.example.com/", "zorvane://localhost/index.html", "https://mail.example.com"},
  };
  for (const auto& c : cases) {
    auto decision = decide_permission(c.page, "main", c.start_page, PermissionKind::camera, rules, {});
    EXPECT_EQ(decision.verdict, PermissionVerdict::ask) << c.page << " " << c.start_page;
    EXPECT_EQ(decision.asker, c.asker) << c.page << " " << c.start_page;
  }
  EXPECT_EQ(permission_prompt_text("https://mail.example.com:8443", PermissionKind::camera),
            "https://mail.example.com:8443 wants to use your camera");
}

TEST(SitePermissions, OtherSitesAreRefusedWithoutAsking) {
  PermissionMemory memory{{{"https://evil.example.com", PermissionKind::notifications}, PermissionAnswer::allow}};
  for (const char* url : {"https://evil.example.com/", "https://sub.mail.example.com/", "https://example.com/",
                          "https://mail.example.com.evil.net/", "file:///home/u/page.html", "about:blank",
                          "zorvane://localhost/index.html", ""}) {
    EXPECT_EQ(decide_permission(url, "main", start, PermissionKind::notifications, rules, memory).verdict,
              PermissionVerdict::refuse)
        << url;
  }
  // The wrapped site in a window its rule does not list.
  EXPECT_EQ(
      decide_permission("https://mail.example.com/", "other", start, PermissionKind::notifications, rules, {}).verdict,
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
  NotificationOrigins origins = notification_origins(memory, rules, "http://mail.example.com:8080/");
  EXPECT_EQ(origins.allowed, (std::vector<std::string>{"http://mail.example.com:8080", "https://mail.example.com"}));
  EXPECT_EQ(origins.blocked, std::vector<std::string>{"https://old.example.com"});
}

TEST(SitePermissions, PromptSaysWhoWantsWhat) {
  EXPECT_EQ(permission_prompt_text("mail.example.com", PermissionKind::notifications),
            "mail.example.com wants to show notifications");
  EXPECT_EQ(permission_prompt_text("h", PermissionKind::geolocation), "h wants to know your location");
  EXPECT_EQ(permission_prompt_text("h", PermissionKind::camera_and_microphone),
            "h wants to use your camera and microphone");
  EXPECT_EQ(permission_prompt_text("h", PermissionKind::screen_sharing), "h wants to share your screen");
}

TEST(SitePermissions, TheFileRoundTripsEveryKindAndAnswer) {
  PermissionMemory memory;
  for (auto kind :
       {PermissionKind::notifications, PermissionKind::geolocation, PermissionKind::camera, PermissionKind::microphone,
        PermissionKind::camera_and_microphone, PermissionKind::screen_sharing}) {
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
      "allow notifications https://a.example/path\n"  // not an origin
      "allow notifications https://A.example\n"       // not as written by the program
      "maybe notifications https://b.example\n"
      "allow teleport https://b.example\n"
      "allow notifications file:///x\n"
      "allow  notifications https://b.example\n"
      "allow notifications https://b.example trailing\n"
      "allow notifications\n"
      "allow\n"
      "\n" +
      std::string("allow geolocation https://c.example\0\xff\n", 38) +
      "block notifications https://a.example\n"
      "allow camera https://a.example";  // no final newline
  PermissionMemory expected{{{"https://a.example", PermissionKind::notifications}, PermissionAnswer::block},
                            {{"https://a.example", PermissionKind::camera}, PermissionAnswer::allow}};
  EXPECT_EQ(decode_permissions(text), expected);
}

TEST(SitePermissions, DecodingAnyBytesNeverFails) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 256));
  for (std::size_t cut = 0; cut < bytes.size(); cut += 97)
    (void)decode_permissions(std::string_view(bytes).substr(cut));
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
