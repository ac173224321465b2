#pragma once

#include <iterator>
#include <string_view>

#include "engine/cloth_records.h"
#include "string_table.h"

// The progress window's texts, so that the terminal tells the same story as the window.
namespace cli {

// Status-line texts of the string table.
inline constexpr int kDownloadingTextId = 113;
inline constexpr int kReplacingTextId = 107;
inline constexpr int kRestoringTextId = 108;
inline constexpr int kApplyFailedTextId = 112;
// The costume-list update window's status texts for phases 1, 2 and 3.
inline constexpr int kPackPhaseTextIds[] = {105, 142, 106};
// The window draws its completion texts itself; they are not in the string table.
inline constexpr std::string_view kApplyDoneText = "模型生成完成,欢迎进入游戏体验!";
inline constexpr std::string_view kRestoreDoneText = "模型还原完成,欢迎进入游戏体验!";

// What the program says when it refuses to start a swap.
inline constexpr std::string_view kGameRunningText =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";
inline constexpr std::string_view kBadGamePathText = "游戏路径不正常,请重新设置路径";

// The text a status code puts on the status line or, for 3, 5 and 6, as the completion text;
// empty for an unknown code.
inline std::string_view StatusText(int status) {
  const auto fromTable = [](int id) -> std::string_view {
    const char* text = resources::FindString(id);
    return text != nullptr ? text : "";
  };
  switch (status) {
    case engine::StatusDownloading:
      return fromTable(kDownloadingTextId);
    case engine::StatusReplacing:
      return fromTable(kReplacingTextId);
    case engine::StatusApplyDone:
      return kApplyDoneText;
    case engine::StatusRestoring:
      return fromTable(kRestoringTextId);
    case engine::StatusRestoreDone:
      return kRestoreDoneText;
    case engine::StatusApplyFailed:
      return fromTable(kApplyFailedTextId);
    default:
      return {};
  }
}

// The update window's status line for a phase; empty for an unknown one.
inline std::string_view PackPhaseText(int phase) {
  if (phase < 1 || phase > static_cast<int>(std::size(kPackPhaseTextIds))) {
    return {};
  }
  const char* text = resources::FindString(kPackPhaseTextIds[phase - 1]);
  return text != nullptr ? text : "";
}

constexpr bool IsCompletionStatus(int status) {
  return status == engine::StatusApplyDone || status == engine::StatusRestoreDone ||
         status == engine::StatusApplyFailed;
}

}  // namespace cli
