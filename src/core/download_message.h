#pragma once
// The download status messages in English and Chinese, chosen by LANG at every call.

#include <string>

namespace zorvane {

enum class DownloadMessageKind { Start, Success, Failure, Cancelled };

// In the language chinese_ui() picks at this call.
std::string get_download_message(DownloadMessageKind kind);

}  // namespace zorvane
