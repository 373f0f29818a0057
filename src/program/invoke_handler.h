#pragma once

#include <memory>

#include "core/commands.h"
#include "core/saved_downloads.h"
#include "shell/shell.h"

namespace zorvane {

// The command dispatcher registered with the shell. On the main thread it only compares the
// name: an unknown one is rejected at once, a known one is handed to a task of its own.
// `saved` holds the downloads whose toasts can be clicked, shared by every download.
void invoke_handler(shell::AppHandle app, shell::CommandCall call, std::shared_ptr<SavedDownloads> saved);

// Names, creates and toasts the downloads the web view starts by itself, as the commands do.
shell::WebDownloadHandler web_download_handler(std::shared_ptr<SavedDownloads> saved);

// Removes, on a task of its own, the partial files of downloads that a killed process of this
// program left in the Downloads folder.
void remove_stale_downloads(const shell::AppHandle& app);

// The toasts of the main window (found now, by its label) and the Downloads folder.
DownloadHost download_host(const shell::AppHandle& app, const std::shared_ptr<SavedDownloads>& saved);

}  // namespace zorvane
