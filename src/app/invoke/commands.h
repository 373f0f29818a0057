#pragma once
// The two download commands and the dispatch of a command call to them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/invoke/params.h"
#include "shell/shell.h"
#include "util/outcome.h"

namespace zorvane {

// What a download takes from the application: the toasts of the main window and the user's
// Downloads folder. Made from the application handle for every call (invoke_handler.h).
struct DownloadHost {
  // Shows a status message; best effort: without a main window nothing is shown.
  std::function<void(std::string message)> show_message;
  // The Downloads folder, or nothing when no home folder can be determined.
  std::function<std::optional<std::filesystem::path>()> download_dir;
};

// GET of `url` (http or https, up to 10 redirects, no time-out, the status not examined),
// the body streamed into a file that gets a free name derived from `filename` in the
// Downloads folder once the body is complete. A start toast, then one end toast. Returns
// the path saved to.
Outcome<std::filesystem::path> download_file(const DownloadHost& host, DownloadFileParams params);

// `binary` saved under a free name derived from `filename`, with the same toasts.
Outcome<std::filesystem::path> download_file_by_binary(const DownloadHost& host, BinaryDownloadParams params);

// A download the web view makes itself: the start toast and an empty file created under a
// free name derived from `suggested_name`, which the web view then fills (the failure toast
// when no file can be created). `end_web_download` shows the end toast.
Outcome<std::filesystem::path> claim_web_download(const DownloadHost& host, std::string_view suggested_name);
void end_web_download(const DownloadHost& host, bool completed);

enum class Command { DownloadFile, DownloadFileByBinary };

// The command named exactly `name` (byte for byte), or nothing.
std::optional<Command> find_command(std::string_view name);

// "command <name> not found".
std::string command_not_found_text(std::string_view name);

// Runs one call of `command` to its end on the calling thread: reads `params` from the
// argument object (an unreadable one rejects the call with no toast), runs the command and
// settles the page's promise: null on success, the failure text otherwise.
void run_command(Command command, const DownloadHost& host, shell::CommandCall call);

}  // namespace zorvane
