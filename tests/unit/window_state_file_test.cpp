#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/core/window_state_logic.h"
#include "../support/temp_folder.h"

namespace zorvane::shell {
namespace {
namespace fs = std::filesystem;
using testing::read_all;
using testing::TempFolder;

void write_all(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

const WindowStateCache one_window{{"kova", WindowStateRecord{1200, 780, 100, 50, false, true, true, false}}};

TEST(WindowStateFile, LiesUnderTheConfigurationFolderAndIdentifier) {
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "XDG_CONFIG_HOME") return "/cfg";
    return std::nullopt;
  };
  EXPECT_EQ(window_state_file(env, "com.kova.675437"), fs::path("/cfg/com.kova.675437/.window-state"));
}

TEST(WindowStateFile, SaveCreatesTheFoldersAndWritesTheWholeCacheReadableByOthersBeforeTheMask) {
  TempFolder folder;
  fs::path file = folder.path / "config" / "com.kova.675437" / ".window-state";
  mode_t previous = umask(022);
  auto saved = save_window_state_file(file, one_window);
  umask(previous);
  ASSERT_TRUE(saved) << saved.failure();
  EXPECT_EQ(read_all(file), encode_window_state(one_window));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
  EXPECT_EQ(load_window_state_file(file), one_window);
  // Only the file itself remains: the temporary one was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(WindowStateFile, ASaveReplacesTheOldContentAndAFailedOneLeavesItInPlace) {
  TempFolder folder;
  fs::path file = folder.path / ".window-state";
  write_all(file, "old and corrupt");
  ASSERT_TRUE(save_window_state_file(file, one_window));
  EXPECT_EQ(read_all(file), encode_window_state(one_window));

  // The target is a folder with content: the rename fails, and nothing is left behind.
  fs::path blocked = folder.path / "blocked";
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(save_window_state_file(blocked, one_window));
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 2);

  // A folder that cannot be made.
  EXPECT_FALSE(save_window_state_file(file / "below-a-file" / ".window-state", one_window));
  EXPECT_EQ(read_all(file), encode_window_state(one_window));
}

TEST(WindowStateFile, AMissingOrUndecodableFileLoadsAsEmpty) {
  TempFolder folder;
  EXPECT_TRUE(load_window_state_file(folder.path / "missing").empty());
  std::string corrupt = encode_window_state(one_window);
  corrupt[corrupt.size() - 1] = '\x02';
  write_all(folder.path / ".window-state", corrupt);
  EXPECT_TRUE(load_window_state_file(folder.path / ".window-state").empty());
  EXPECT_TRUE(load_window_state_file(folder.path).empty());  // a folder, not a file
}

}  // namespace
}  // namespace zorvane::shell
