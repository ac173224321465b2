#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Shows on a stream what the progress window shows: the status line, the bar and the completion
// text. On a terminal one line is redrawn in place; elsewhere (a log, a pipe) a line is written
// whenever the status text changes.
namespace cli {

enum class ProgressStyle { kQuiet, kLines, kTerminal };

class ProgressView {
 public:
  ProgressView(std::FILE* out, ProgressStyle style) : out_(out), style_(style) {}
  ~ProgressView() { EndLine(); }
  ProgressView(const ProgressView&) = delete;
  ProgressView& operator=(const ProgressView&) = delete;

  // The label put before the status of the work that starts now, such as "[2/3] pack.zip".
  void SetLabel(std::string label);
  // One WM_SWAP_STATUS. finalOne says that no more work follows, so that a completion status
  // shows its completion text, as the window does after the last request.
  void OnSwapStatus(int progress, int status, bool finalOne);
  // One WM_PACK_UPDATE_STATUS of the pack update.
  void OnPackUpdateStatus(int progress, int phase);
  // One download progress record of the pack update, placed on the bar as the update window
  // places it.
  void OnPackDownload(int64_t doneSize, int64_t totalSize);
  // One download progress record.
  void OnDownload(int64_t doneSize, int64_t totalSize);
  // Ends a line being redrawn, so that other output starts on a line of its own.
  void EndLine();

 private:
  void Draw(bool textChanged);

  std::FILE* out_;
  ProgressStyle style_;
  std::string label_;
  std::string statusLine_;
  int position_ = 0;
  int lastStatus_ = -1;
  int lastDownloadStep_ = -1;
  int lastPhase_ = -1;
  bool lineOpen_ = false;
};

}  // namespace cli
