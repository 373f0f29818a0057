/*
 * Checks the readers of kova.json and shell.json. parse_kova_config and parse_shell_settings turn
 * JSON text into settings or a failure text. load_kova_config reads both documents and prefixes a
 * failure with the document it came from. Documents are built from fixed fragments and edited in
 * one spot per row with replace. The repository's own settings files and a shared table of shell
 * cases are loaded too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "core/kova_config.h"
#include "../support/source_dir.h"

namespace zorvane {
namespace {

// One window with every required key. The height has a fraction, so sizes are read as doubles.
const std::string window_entry =
    R"({"url":"https://example.org/","transparent":false,"fullscreen":true,"width":1200,"height":780.5,)"
    R"("resizable":true,"url_type":"web"})";
// Per-platform values; current() picks one, and these tests expect the linux member.
const std::string platform_strings = R"({"macos":"m","linux":"l","windows":"w"})";
const std::string platform_bools = R"({"macos":true,"linux":false,"windows":false})";

// The defaults give a document with one window. extra is spliced in before the closing brace, so
// it must start with a comma.
std::string document(const std::string& windows = "[" + window_entry + "]", const std::string& extra = "") {
  return R"({"windows":)" + windows + R"(,"user_agent":)" + platform_strings + R"(,"menu":)" + platform_bools +
         R"(,"system_tray":)" + platform_bools + extra + "}";
}

// Replaces only the first occurrence. from must be present: find would return npos, and replace
// throws out_of_range for a position past the end.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// current() giving "l" for user_agent and false for menu shows the linux member of each platform
// object is taken.
TEST(KovaConfig, ReadsEveryFieldAndTakesTheBuildSystemsValue) {
  auto config = parse_kova_config(document());
  ASSERT_TRUE(config) << config.failure();
  const auto& w = config.value().windows.at(0);
  EXPECT_EQ(w.url, "https://example.org/");
  EXPECT_TRUE(w.fullscreen);
  EXPECT_FALSE(w.transparent);
  EXPECT_DOUBLE_EQ(w.width, 1200.0);
  EXPECT_DOUBLE_EQ(w.height, 780.5);
  EXPECT_EQ(w.url_type, "web");
  EXPECT_EQ(config.value().user_agent.current(), "l");
  EXPECT_FALSE(config.value().menu.current());
}

// load_kova_config returns a pair: the kova config first and the shell settings second.
TEST(KovaConfig, TheRepositorysOwnDocumentsLoad) {
  auto read = [](const char* name) {
    std::ifstream file(zorvane::testing::source_path(std::string("/settings/") + name));
    // Reads the whole file. A missing file yields empty text, which then fails to parse.
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  auto loaded = load_kova_config(read("kova.json"), read("shell.json"));
  ASSERT_TRUE(loaded) << loaded.failure();
  EXPECT_EQ(loaded.value().first.windows.size(), 1u);
  EXPECT_EQ(loaded.value().second.product_name, "Zorvane");
}

// A null failure means the text must load. Otherwise the failure must contain that text, not equal
// it.
struct Case {
  const char* name;
  std::string text;
  const char* failure;  // nullptr: loads
};

// Unknown keys are ignored at every level and url_type is not checked. Types are strict: a quoted
// width or a numeric boolean fails with the key's full path. Missing keys are named by path, as in
// menu.windows. Duplicate keys and anything after the document fail, and key names are
// case-sensitive.
TEST(KovaConfig, ReadingRules) {
  const Case cases[] = {
      {"empty windows list loads", document("[]"), nullptr},
      {"unknown keys skipped at every level",
       document("[" + replace(window_entry, "\"url\"", "\"extra\":{\"x\":[1,null]},\"url\"") + "]",
                R"(,"inject":[],"more":{"a":1})"),
       nullptr},
      {"url_type is not judged", document("[" + replace(window_entry, "\"web\"", "\"ftp\"") + "]"), nullptr},
      {"further windows are read", document("[" + window_entry + "," + window_entry + "]"), nullptr},
      {"width as 1200.0", document("[" + replace(window_entry, "1200", "1200.0") + "]"), nullptr},
      {"trailing white space", document() + " \t\r\n", nullptr},
      {"width as a string", document("[" + replace(window_entry, "1200", "\"1200\"") + "]"),
       "invalid type for `windows[0].width`: expected a number, found string"},
      {"boolean as a number", document("[" + replace(window_entry, "\"resizable\":true", "\"resizable\":1") + "]"),
       "invalid type for `windows[0].resizable`: expected a boolean, found number"},
      {"missing system_tray", replace(document(), R"(,"system_tray":)" + platform_bools, ""),
       "missing key `system_tray`"},
      {"missing window key", document("[" + replace(window_entry, "\"url_type\":\"web\"", "\"x\":1") + "]"),
       "missing key `windows[0].url_type`"},
      {"missing platform member", replace(document(), R"("windows":false})", R"("other":false})"),
       "missing key `menu.windows`"},
      {"repeated key", document("[" + replace(window_entry, "\"url\"", "\"width\":1,\"url\"") + "]"),
       "duplicate key `width`"},
      {"text after the value", document() + " x", "parse error"},
      {"second value", document() + "{}", "parse error"},
      {"windows not a list", document("{}"), "invalid type for `windows`: expected an array, found object"},
      {"document not an object", "[]", "invalid type for `document`: expected an object, found array"},
      {"case of keys counts", replace(document(), "\"menu\"", "\"Menu\""), "missing key `menu`"},
  };
  for (const auto& c : cases) {
    auto config = parse_kova_config(c.text);
    if (c.failure == nullptr) {
      EXPECT_TRUE(config) << c.name << ": " << (config ? "" : config.failure());
    } else {
      ASSERT_FALSE(config) << c.name;
      EXPECT_NE(config.failure().find(c.failure), std::string::npos) << c.name << ": " << config.failure();
    }
  }
}

// inject is optional and is used only when it is an array of strings, kept in order with
// duplicates. Any other shape gives an empty list without failing the document: a string, an
// object, null, or an array holding a number.
TEST(KovaConfig, InjectNamesFilesOnlyAsAListOfStrings) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {R"(,"inject":[])", {}},
      {R"(,"inject":["a.css","js/b.js","a.css"])", {"a.css", "js/b.js", "a.css"}},
      {R"(,"inject":["a.css",1])", {}},
      {R"(,"inject":"a.css")", {}},
      {R"(,"inject":{"a":"a.css"})", {}},
      {R"(,"inject":null)", {}},
  };
  for (const auto& [extra, expected] : cases) {
    auto config = parse_kova_config(document("[" + window_entry + "]", extra));
    ASSERT_TRUE(config) << extra << ": " << config.failure();
    EXPECT_EQ(config.value().inject, expected) << extra;
  }
}

// A syntax error in kova.json carries its prefix and a line and column. In the second call
// kova.json is valid and the shell document's type error gets the shell prefix.
TEST(KovaConfig, SyntaxErrorsCarryLineAndColumnAndTheFixedPrefix) {
  auto loaded = load_kova_config("{\n  \"windows\": [,]\n}", "{}");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.failure().rfind("Failed to parse kova config: ", 0), 0u) << loaded.failure();
  EXPECT_NE(loaded.failure().find("line 2, column"), std::string::npos) << loaded.failure();

  auto shell = load_kova_config(document(), R"({"product_name": 7})");
  ASSERT_FALSE(shell);
  EXPECT_EQ(shell.failure(),
            "Failed to parse shell config: invalid type for `product_name`: expected a string, found number");
}

// product_name may be absent, which gives an empty optional, and unknown keys are ignored.
TEST(KovaConfig, ShellSettingsMayLackTheProductName) {
  auto settings = parse_shell_settings(R"({"version":"1.0.0","unknown":[1]})");
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings.value().product_name.has_value());
}

// The build's reader (cmake/shell_settings.py) is tested with the same table
// (tests/tools/test_shell_settings.py): both refuse exactly the same documents.
TEST(KovaConfig, ShellSettingsRefuseWhatTheBuildRefuses) {
  // The table is a JSON array of objects, each with case, document (held as a string) and valid.
  std::ifstream file(zorvane::testing::source_path("/tests/support/shell_json_cases.json"));
  ASSERT_TRUE(file) << "the shared table of shell.json cases is missing";
  std::stringstream text;
  text << file.rdbuf();
  auto cases = nlohmann::json::parse(text.str());
  ASSERT_FALSE(cases.empty());
  for (const auto& entry : cases) {
    // Labels any failure inside the loop with the row's case name.
    SCOPED_TRACE(entry.at("case").get<std::string>());
    auto settings = parse_shell_settings(entry.at("document").get<std::string>());
    EXPECT_EQ(settings.ok(), entry.at("valid").get<bool>()) << (settings ? "" : settings.failure());
  }
  // A product_name whose bytes are not UTF-8 is refused.
  EXPECT_FALSE(parse_shell_settings("{\"product_name\":\"\xff\"}")) << "bytes that are not UTF-8";
}

// shell_api defaults to true when a rule leaves it out. icon_path and dist_dir take their defaults
// when the document does not give them.
TEST(KovaConfig, ShellSettingsValuesAndDefaults) {
  auto settings =
      parse_shell_settings(R"({"remote_access":[{"domain":"a.org","windows":["kova","other"]},)"
                           R"({"domain":"b.org","windows":[],"shell_api":false}],"tray_icon":{"template":true}})");
  ASSERT_TRUE(settings) << settings.failure();
  const auto& rules = settings.value().remote_access;
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].domain, "a.org");
  EXPECT_EQ(rules[0].windows, (std::vector<std::string>{"kova", "other"}));
  EXPECT_TRUE(rules[0].shell_api);
  EXPECT_FALSE(rules[1].shell_api);
  EXPECT_EQ(settings.value().icon_path, "png/icon_512.png");
  EXPECT_EQ(settings.value().dist_dir, "../dist");

  // A wrong element type is reported with its exact index path.
  auto bad_label = parse_shell_settings(R"({"remote_access":[{"domain":"a.org","windows":["kova",2]}]})");
  ASSERT_FALSE(bad_label);
  EXPECT_EQ(bad_label.failure(), "invalid type for `remote_access[0].windows[1]`: expected a string, found number");
}

}  // namespace
}  // namespace zorvane
