#include "core/asset_path.h"

#include <gtest/gtest.h>

#include "core/start_page.h"

namespace zorvane {
namespace {

TEST(AssetPath, RequestPathsNameBundleKeys) {
  // Empty and trailing-slash paths get index.html, a missing leading slash is added, and percent
  // escapes are decoded, multi-byte ones into their UTF-8 bytes.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/sub/", "/sub/index.html"},
      {"/sub/page.html", "/sub/page.html"},
      {"/with%20space.txt", "/with space.txt"},
      {"/%C3%BCber.js",
       "/\xC3\xBC"
       "ber.js"},
      {"/..data/x..y", "/..data/x..y"},  // dots inside names are names
  };
  for (const auto& [request, key] : cases) {
    auto found = asset_key(request);
    ASSERT_TRUE(found) << request;
    EXPECT_EQ(*found, key) << request;
  }
}

TEST(AssetPath, NothingThatCouldLeaveTheBundle) {
  // Refused: dot segments plain or escaped, escaped slashes and backslashes, a raw backslash, NUL,
  // bad or cut escapes, and empty segments.
  for (const char* request :
       {"/../etc/passwd", "/sub/../../x", "/./index.html", "/sub/..", "/%2e%2e/x", "/%2E/x",
        "/sub%2f..%2f..%2fetc%2fpasswd", "/a%5c..%5cb", "/a\\b", "/a%00b", "/a%zz", "/a//b", "/%"}) {
    EXPECT_FALSE(asset_key(request)) << request;
  }
}

TEST(StartPage, RelativeUrlsNameBundleFiles) {
  EXPECT_EQ(resolve_start_page("https://example.org/x"), "https://example.org/x");
  EXPECT_EQ(resolve_start_page("index.html"), "zorvane://localhost/index.html");
  EXPECT_EQ(resolve_start_page("/sub/page.html"), "zorvane://localhost/sub/page.html");
}

TEST(StartPage, OnlyANamedWebHostIsLookedUpEarly) {
  // Only a named host comes back, without its port; IP literals, bundle pages and other schemes
  // give nullopt.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://app.example.org/x?y#z", "app.example.org"},
      {"http://example.com:8080/", "example.com"},
      {"http://127.0.0.1:47391/start", std::nullopt},
      {"https://[::1]/", std::nullopt},
      {"index.html", std::nullopt},
      {"zorvane://localhost/index.html", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:someone@example.org", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(start_host_to_resolve(url), host) << url;
}

}  // namespace
}  // namespace zorvane
