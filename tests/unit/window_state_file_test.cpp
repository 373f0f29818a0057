#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "core/window_state_logic.h"
#include "../support/temp_folder.h"

namespace zorvane {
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

TEST(WindowStateFile, OnlyASmallRegularFileIsReadAndAnythingElseLoadsAsEmptyAtOnce) {
  TempFolder folder;
  fs::path file = folder.path / ".window-state";

  // A file that decodes but is far beyond any real window state: one window with a label of
  // the whole limit.
  WindowStateCache huge{{std::string(window_state_size_limit, 'w'), WindowStateRecord{1, 2, 3, 4}}};
  write_all(file, encode_window_state(huge));
  ASSERT_TRUE(decode_window_state(read_all(file)));
  EXPECT_TRUE(load_window_state_file(file).empty());
  // Right at the limit is still read.
  write_all(file, std::string(window_state_size_limit, 'x'));
  auto bytes = read_window_state_bytes(file);
  ASSERT_TRUE(bytes) << bytes.failure();
  EXPECT_EQ(bytes.value().size(), window_state_size_limit);
  fs::remove(file);

  // A FIFO: opening it for reading must not wait for a writer.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  auto loading = std::async(std::launch::async, [&] { return load_window_state_file(file); });
  if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let the blocked open go through (a writer appears and leaves) so the test can end.
    close(open(file.c_str(), O_WRONLY | O_NONBLOCK));
    FAIL() << "loading a FIFO blocked";
  }
  EXPECT_TRUE(loading.get().empty());
  EXPECT_FALSE(read_window_state_bytes(file));
  fs::remove(file);

  // A link to a real file is followed; a link to an endless device is refused before reading.
  write_all(folder.path / "saved", encode_window_state(one_window));
  fs::create_symlink(folder.path / "saved", file);
  EXPECT_EQ(load_window_state_file(file), one_window);
  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
  EXPECT_TRUE(load_window_state_file(file).empty());
}

}  // namespace
}  // namespace zorvane
