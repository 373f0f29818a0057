/*
 * Returns a fixed status sentence for each message kind, in Chinese when chinese_ui() says so at
 * this call and in English otherwise.
 */
#include "core/download_message.h"

#include "util/ui_language.h"

namespace zorvane {

std::string get_download_message(DownloadMessageKind kind) {
  bool chinese = chinese_ui();
  switch (kind) {
    case DownloadMessageKind::Start: return chinese ? "开始下载中~" : "Start downloading~";
    case DownloadMessageKind::Success:
      return chinese ? "下载成功，已保存到下载目录~" : "Download successful, saved to download directory~";
    case DownloadMessageKind::Failure:
      return chinese ? "下载失败，请检查你的网络连接~" : "Download failed, please check your network connection~";
    case DownloadMessageKind::Cancelled: return chinese ? "下载已取消" : "Download cancelled";
  }
  // Reached only for a value outside the four enumerators, giving an empty string.
  return {};
}

}  // namespace zorvane
