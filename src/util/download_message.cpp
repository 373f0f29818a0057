/*
 * Picks one of three fixed download status texts, Chinese or English, reading LANG each time one
 * is asked for.
 */
#include "util/download_message.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>

namespace zorvane {
namespace {

bool chinese_locale() {
  const char* lang = std::getenv("LANG");
  // A LANG such as zh_CN.UTF-8 passes; an unset LANG, or one with bytes that are not valid UTF-8,
  // gives English.
  return lang != nullptr && std::strncmp(lang, "zh", 2) == 0 && g_utf8_validate(lang, -1, nullptr);
}

}  // namespace

std::string get_download_message(DownloadMessageKind kind) {
  bool chinese = chinese_locale();
  switch (kind) {
    case DownloadMessageKind::Start:
      return chinese ? "开始下载中~" : "Start downloading~";
    case DownloadMessageKind::Success:
      return chinese ? "下载成功，已保存到下载目录~" : "Download successful, saved to download directory~";
    case DownloadMessageKind::Failure:
      return chinese ? "下载失败，请检查你的网络连接~" : "Download failed, please check your network connection~";
  }
  // Reached only for a value outside the three enumerators; yields an empty text.
  return {};
}

}  // namespace zorvane
