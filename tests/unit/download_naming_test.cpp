// Free names in the Downloads folder, the requested-name rules, the messages by LANG and the
// toast script literal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "core/check_file_or_append.h"
#include "core/download_message.h"
#include "util/js_string.h"

namespace zorvane {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;

// Writes a one-byte file so the name exists on disk; only the file's existence matters to
// check_file_or_append.
void add_file(const TempFolder& folder, const std::string& name) {
  std::ofstream(folder.path / name) << "x";
}

TEST(CheckFileOrAppend, NumberedNameTable) {
  struct Case {
    std::vector<std::string> existing;
    std::string requested;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "report.pdf", "report.pdf"},
      {{"report.pdf"}, "report.pdf", "report-1.pdf"},
      {{"report.pdf", "report-1.pdf"}, "report.pdf", "report-2.pdf"},
      {{"report.pdf", "report-2.pdf"}, "report.pdf", "report-1.pdf"},
      {{"report-7.pdf"}, "report-7.pdf", "report-8.pdf"},
      {{"report-007.pdf"}, "report-007.pdf", "report-8.pdf"},
      {{"report-+7.pdf"}, "report-+7.pdf", "report-8.pdf"},
      {{"my-file.txt"}, "my-file.txt", "my-file-1.txt"},
      {{"a-.txt"}, "a-.txt", "a--1.txt"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar-1.gz"},
      {{"x."}, "x.", "x-1."},
      {{"x-4294967295.bin"}, "x-4294967295.bin", "x-0.bin"},
      {{"x-4294967296.bin"}, "x-4294967296.bin", "x-4294967296-1.bin"},
      // Names without an extension stay without one.
      {{"README"}, "README", "README-1"},
      {{"README", "README-1"}, "README", "README-2"},
      {{".profile"}, ".profile", ".profile-1"},
      {{"v-2"}, "v-2", "v-3"},
  };
  // Each row gets a fresh folder, so files from one row cannot make a name taken in another.
  for (const auto& c : cases) {
    TempFolder folder;
    for (const auto& name : c.existing) add_file(folder, name);
    // Full paths go in and come out, so the folder part must stay unchanged and only the final
    // name may differ.
    EXPECT_EQ(check_file_or_append((folder.path / c.requested).string()), (folder.path / c.expected).string())
        << "requested " << c.requested;
  }
}

// numbered_file_name takes a byte limit and cuts the stem so that stem, number and extension fit.
// Example: "abcdef.txt" at 10 needs "-1.txt" (6 bytes), leaving 4 stem bytes, so the result is
// "abcd-1.txt". "abc-9.txt" at 9 moves to number 10, one digit longer, so the stem shrinks to
// "ab".
TEST(CheckFileOrAppend, NumberedNamesShortenTheStemToFit) {
  struct Case {
    std::string name;
    std::size_t longest;
    std::string expected;
  };
  // Three é take six bytes. Beside "-1.txt" at limit 9 only three stem bytes remain, and the cut
  // falls back to two so the second é is not split.
  const std::string e = "\xc3\xa9";  // é, two bytes
  for (const auto& c : {Case{"abcdef.txt", 10, "abcd-1.txt"}, Case{"abc-9.txt", 9, "ab-10.txt"},
                        Case{e + e + e + ".txt", 9, e + "-1.txt"},  // never half a character
                        Case{"README", 6, "READ-1"}, Case{"abcdef.txt", 12, "abcdef-1.txt"},
                        // The extension leaves no room: the name stays too long and is refused later.
                        Case{"x.verylongextension", 10, "x-1.verylongextension"}}) {
    EXPECT_EQ(numbered_file_name(c.name, c.longest), c.expected) << c.name;
  }
}

// A directory with the requested name counts as taken like a file. A symlink whose target is
// absent is treated as free.
TEST(CheckFileOrAppend, FoldersCountAsTakenAndDanglingLinksAsFree) {
  TempFolder folder;
  fs::create_directory(folder.path / "photos.zip");
  EXPECT_EQ(check_file_or_append((folder.path / "photos.zip").string()), (folder.path / "photos-1.zip").string());

  fs::create_symlink(folder.path / "missing-target", folder.path / "dangling.txt");
  EXPECT_EQ(check_file_or_append((folder.path / "dangling.txt").string()), (folder.path / "dangling.txt").string());

  // A missing folder is no error here: the path is returned as it is.
  EXPECT_EQ(check_file_or_append((folder.path / "gone" / "a.txt").string()), (folder.path / "gone" / "a.txt").string());
  // The lookup only inspects the folder: it must not create the missing folder.
  EXPECT_FALSE(fs::exists(folder.path / "gone"));
}

// Only the last path component is kept and its leading dots are dropped, so ".profile" gives
// "profile" and "..hidden.txt" gives "hidden.txt". When nothing remains, as for "", ".", "..",
// "docs/" or "/", the name is "download". A backslash is no separator here and stays in the name.
TEST(DownloadFileName, FinalComponentVisibleAndNeverEmpty) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"report.pdf", "report.pdf"},
      {"../notes.txt", "notes.txt"},
      {"/tmp/notes.txt", "notes.txt"},
      {"a/b/c.tar.gz", "c.tar.gz"},
      {"README", "README"},
      {"", "download"},
      {".", "download"},
      {"..", "download"},
      {"docs/", "download"},
      {"/", "download"},
      {".profile", "profile"},
      {"..hidden.txt", "hidden.txt"},
      {"x.", "x."},
      {"名前 with spaces.pdf", "名前 with spaces.pdf"},
      {"back\\slash.txt", "back\\slash.txt"},
  };
  for (const auto& [requested, expected] : cases) {
    auto name = download_file_name(requested);
    // ASSERT ends the row before value() is read on a failed outcome.
    ASSERT_TRUE(name) << requested;
    EXPECT_EQ(name.value(), expected) << requested;
  }
}

// Covers newline, an embedded NUL, tab and DEL, which all give the same failure text. The NUL case
// passes its length of 7 explicitly, because a C string would stop at the NUL.
TEST(DownloadFileName, ControlCharactersAreRefused) {
  for (std::string requested :
       {std::string("a\nb.txt"), std::string("a\0b.txt", 7), std::string("tab\t.txt"), std::string("del\x7f.txt")}) {
    auto name = download_file_name(requested);
    ASSERT_FALSE(name);
    EXPECT_EQ(name.failure(), "the file name contains a control character");
  }
  // Only the final component is kept, so a control character in a dropped folder part is harmless.
  EXPECT_EQ(download_file_name("a\nb/c.txt").value(), "c.txt");
}

// Saves LANG when built and restores it, or unsets it if it was absent, when destroyed. Tests that
// change LANG therefore leave the environment as they found it.
class LangGuard {
 public:
  LangGuard() {
    if (const char* lang = getenv("LANG")) saved_ = lang;
  }
  ~LangGuard() { saved_ ? setenv("LANG", saved_->c_str(), 1) : unsetenv("LANG"); }

 private:
  std::optional<std::string> saved_;
};

// LANG is read on every call, so setting it between calls switches the language. The three values
// in the first list select Chinese. Every value in the second list gives English, including
// upper-case "ZH_CN", a lone "z", an empty or unset LANG, and "zh" followed by bytes that are not
// UTF-8.
TEST(GetDownloadMessage, LanguageFromLangAtEveryCall) {
  LangGuard guard;
  const std::vector<std::optional<std::string>> chinese = {"zh_CN.UTF-8", "zh_TW", "zh"};
  const std::vector<std::optional<std::string>> english = {"en_US.UTF-8", "C",         "z", "ZH_CN", "",
                                                           std::nullopt,  "zh\xff\xfe"};
  for (const auto& lang : chinese) {
    // The chinese list has no nullopt entry, so lang always holds a value here.
    setenv("LANG", lang->c_str(), 1);
    EXPECT_EQ(get_download_message(DownloadMessageKind::Start), "开始下载中~") << *lang;
    EXPECT_EQ(get_download_message(DownloadMessageKind::Success), "下载成功，已保存到下载目录~");
    EXPECT_EQ(get_download_message(DownloadMessageKind::Failure), "下载失败，请检查你的网络连接~");
    EXPECT_EQ(get_download_message(DownloadMessageKind::Cancelled), "下载已取消");
  }
  for (const auto& lang : english) {
    // nullopt stands for an unset LANG, which is checked separately from LANG set to the empty
    // string.
    lang ? setenv("LANG", lang->c_str(), 1) : unsetenv("LANG");
    EXPECT_EQ(get_download_message(DownloadMessageKind::Start), "Start downloading~") << lang.value_or("(unset)");
    EXPECT_EQ(get_download_message(DownloadMessageKind::Success), "Download successful, saved to download directory~");
    EXPECT_EQ(get_download_message(DownloadMessageKind::Failure),
              "Download failed, please check your network connection~");
    EXPECT_EQ(get_download_message(DownloadMessageKind::Cancelled), "Download cancelled");
  }
}

// Every message in both languages must come out as just its text in double quotes, so none of them
// holds a character the escaper changes. The rows after the loop check the escaping itself.
TEST(JsStringLiteral, MessagesUnchangedAndSpecialCharactersEscaped) {
  LangGuard guard;
  for (const char* lang : {"C", "zh_CN.UTF-8"}) {
    setenv("LANG", lang, 1);
    for (auto kind : {DownloadMessageKind::Start, DownloadMessageKind::Success, DownloadMessageKind::Failure,
                      DownloadMessageKind::Cancelled}) {
      std::string message = get_download_message(kind);
      EXPECT_EQ(js_string_literal(message), "\"" + message + "\"");
    }
  }
  // Quote, backslash, newline, carriage return and tab get their short escapes.
  EXPECT_EQ(js_string_literal("a\"b\\c\nd\re\tf"), R"("a\"b\\c\nd\re\tf")");
  // Other control bytes, DEL included, become two-digit \x escapes. The length 2 is given so the
  // string is exactly those two bytes.
  EXPECT_EQ(js_string_literal(std::string("\x01\x7f", 2)), R"("\x01\x7f")");
  EXPECT_EQ(js_string_literal("line\xe2\x80\xa8sep\xe2\x80\xa9"), R"("line\u2028sep\u2029")");
  // A closing script tag passes through unchanged, so escaping covers only the characters above.
  EXPECT_EQ(js_string_literal("</script>"), "\"</script>\"");
}

}  // namespace
}  // namespace zorvane
