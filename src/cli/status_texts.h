#pragma once

#include <string_view>

#include "engine/cloth_records.h"

// The progress window's texts, so that the terminal tells the same story as the window.
namespace cli {

inline constexpr std::string_view kDownloadingText = "下载中...";  // string 113
inline constexpr std::string_view kReplacingText = "替换中...";    // string 107
inline constexpr std::string_view kRestoringText = "还原中...";    // string 108
inline constexpr std::string_view kApplyFailedText = "替换失败";   // string 112
inline constexpr std::string_view kApplyDoneText = "模型生成完成,欢迎进入游戏体验!";
inline constexpr std::string_view kRestoreDoneText = "模型还原完成,欢迎进入游戏体验!";

// What the program says when it refuses to start a swap.
inline constexpr std::string_view kGameRunningText =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";
inline constexpr std::string_view kBadGamePathText = "游戏路径不正常,请重新设置路径";

// The text a status code puts on the status line or, for 3, 5 and 6, as the completion text;
// empty for an unknown code.
constexpr std::string_view StatusText(int status) {
  switch (status) {
    case engine::StatusDownloading:
      return kDownloadingText;
    case engine::StatusReplacing:
      return kReplacingText;
    case engine::StatusApplyDone:
      return kApplyDoneText;
    case engine::StatusRestoring:
      return kRestoringText;
    case engine::StatusRestoreDone:
      return kRestoreDoneText;
    case engine::StatusApplyFailed:
      return kApplyFailedText;
    default:
      return {};
  }
}

constexpr bool IsCompletionStatus(int status) {
  return status == engine::StatusApplyDone || status == engine::StatusRestoreDone ||
         status == engine::StatusApplyFailed;
}

}  // namespace cli
