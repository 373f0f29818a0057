#pragma once
// The two download commands and the dispatch of a command call to them.

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/params.h"
#include "shell/shell.h"
#include "util/outcome.h"

namespace zorvane {

// A download's progress as the application shows it: `update` hears the bytes so far and the
// total when known; the display ends when `held` goes.
struct ProgressDisplay {
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> update;
  std::shared_ptr<void> held;
};

// What a download takes from the application: the toasts of the main window and the user's
// Downloads folder. Made from the application handle for every call (invoke_handler.h).
struct DownloadHost {
  // Shows a status message; best effort: without a main window nothing is shown.
  std::function<void(std::string message)> show_message;
  // The Downloads folder, or nothing when no home folder can be determined.
  std::function<std::optional<std::filesystem::path>()> download_dir;
  // Shows the progress of a download saved as `name`; `cancel` is called when the user cancels
  // it. Unset: no progress is shown.
  std::function<ProgressDisplay(std::string name, std::function<void()> cancel)> show_progress;
  // The end toast of a download saved at `saved`, which the user can click to see the file.
  // Unset: show_message.
  std::function<void(std::string message, std::filesystem::path saved)> show_saved_message;
  // The saved download a clicked toast names by its token, for show_download.
  std::function<std::optional<std::filesystem::path>(const std::string& token)> saved_download;
};

// GET of `url` (http or https, up to 10 redirects, no time-out; a final status of 400 or more
// fails with "HTTP <status>"; cancelled from the progress display, "cancelled"), the body
// streamed into a file that gets a free name derived from `filename` in the
// Downloads folder once the body is complete. A start toast, then one end toast. Returns
// the path saved to.
Outcome<std::filesystem::path> download_file(const DownloadHost& host, DownloadFileParams params);

// `binary` saved under a free name derived from `filename`, with the same toasts.
Outcome<std::filesystem::path> download_file_by_binary(const DownloadHost& host, BinaryDownloadParams params);

// A download the web view makes itself: the start toast, then a partial file created in the
// Downloads folder for the web view to fill (the failure toast, and no file, for a status of
// 400 or more, a refused name or a missing folder). Returns the partial file's path.
Outcome<std::filesystem::path> claim_web_download(const DownloadHost& host, const shell::WebDownloadStart& start);

// The end of one: a download that failed, or whose length differs from the announced one, has
// its partial file removed; a complete one gets a free name derived from the suggested name.
// Then the end toast. Returns the path saved to.
Outcome<std::filesystem::path> end_web_download(const DownloadHost& host, const shell::WebDownloadEnd& end);

enum class Command { DownloadFile, DownloadFileByBinary, ShowDownload };

// The command named exactly `name` (byte for byte), or nothing.
std::optional<Command> find_command(std::string_view name);

// "command <name> not found".
std::string command_not_found_text(std::string_view name);

// show_download ({"token": "..."}, sent by a clicked toast) shows the saved file in the file
// manager; a token that names nothing is refused.
// Runs one call of `command` to its end on the calling thread: reads `params` from the
// argument object (an unreadable one rejects the call with no toast), runs the command and
// settles the page's promise: null on success, the failure text otherwise.
void run_command(Command command, const DownloadHost& host, shell::CommandCall call);

}  // namespace zorvane
