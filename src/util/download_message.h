#pragma once
// The three download status messages in English and Chinese, chosen by LANG at every call.

#include <string>

namespace zorvane {

enum class DownloadMessageKind { Start, Success, Failure };

// Chinese when LANG is valid UTF-8 text beginning with "zh", English otherwise. LANG is read
// anew at every call, so a change takes effect with the next message.
std::string get_download_message(DownloadMessageKind kind);

}  // namespace zorvane
