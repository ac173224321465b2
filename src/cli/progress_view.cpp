/*
 * Turns engine status messages, download records and pack update phases into a status line and a
 * 24-cell bar. The handlers share position_, statusLine_ and the last status, phase and download
 * step seen, which decide whether the text changed. Draw then redraws the line in place for
 * kTerminal on every call, writes a line for kLines only when the text changed, and writes nothing
 * for kQuiet. A completion status prints its own text only when it belongs to the final piece of
 * work.
 */
#include "cli/progress_view.h"

#include <algorithm>
#include <utility>

#include "cli/status_texts.h"
#include "engine/list_update_worker.h"

namespace cli {
namespace {

constexpr int kBarWidth = 24;
// Without a terminal, a download writes a line at each of these steps only.
constexpr int kDownloadLineStep = 25;

std::string Bar(int percent) {
  // Expects 0 to 100; every caller clamps first. For 50: 12 '#' and 12 '-', then the number padded
  // to three characters, giving "[############------------]  50%".
  const int filled = percent * kBarWidth / 100;
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  bar += "] ";
  const std::string number = std::to_string(percent);
  bar.append(3 - std::min<std::size_t>(3, number.size()), ' ');
  return bar + number + "%";
}

}  // namespace

void ProgressView::SetLabel(std::string label) { label_ = std::move(label); }

void ProgressView::OnSwapStatus(int progress, int status, bool finalOne) {
  position_ = std::clamp(progress, 0, 100);
  // The same status again only moves the bar; with kLines nothing is written.
  if (status == lastStatus_) {
    Draw(false);
    return;
  }
  lastStatus_ = status;
  // Reset so that the next download writes a line at its first step.
  lastDownloadStep_ = -1;
  if (!IsCompletionStatus(status)) {
    statusLine_ = std::string(StatusText(status));
    Draw(true);
    return;
  }
  // A request in the middle of a batch that finished only moves the bar.
  if (!finalOne) {
    Draw(false);
    return;
  }
  // Closes the redrawn line first, so the completion text starts on its own line.
  EndLine();
  if (style_ != ProgressStyle::kQuiet) {
    std::fprintf(out_, "%s\n", std::string(StatusText(status)).c_str());
    std::fflush(out_);
  }
}

void ProgressView::OnDownload(int64_t doneSize, int64_t totalSize) {
  // A total that is unknown or zero is skipped, which also keeps the division below from dividing
  // by zero.
  if (totalSize <= 0) {
    return;
  }
  // 30 MB done of 120 MB gives 25 percent, which is step 1; 100 percent is step 4, so kLines
  // writes at most five lines per download.
  const int percent =
      static_cast<int>(std::clamp<int64_t>(doneSize, 0, totalSize) * 100 / totalSize);
  position_ = percent;
  statusLine_ =
      std::string(StatusText(engine::StatusDownloading)) + "    " + std::to_string(percent) + "%";
  const int step = percent / kDownloadLineStep;
  const bool newStep = step != lastDownloadStep_;
  lastDownloadStep_ = step;
  Draw(newStep);
}

void ProgressView::OnPackUpdateStatus(int progress, int phase) {
  position_ = std::clamp(progress, 0, 100);
  // The status text is rebuilt only when the phase changes; otherwise only the bar moves.
  const bool phaseChanged = phase != lastPhase_;
  if (phaseChanged) {
    lastPhase_ = phase;
    lastDownloadStep_ = -1;
    statusLine_ = std::string(PackPhaseText(phase));
  }
  Draw(phaseChanged);
}

void ProgressView::OnPackDownload(int64_t doneSize, int64_t totalSize) {
  // The index is fetched before its phase is announced; the bar has no place for it yet.
  if (lastPhase_ != engine::PhaseIndexRefresh && lastPhase_ != engine::PhasePackFetch) {
    return;
  }
  // A negative position means the record has no place on the bar, and it is ignored.
  const int position = engine::PackUpdateBarPosition(lastPhase_, doneSize, totalSize);
  if (position < 0) {
    return;
  }
  position_ = std::clamp(position, 0, 100);
  const int step = static_cast<int>(std::clamp<int64_t>(doneSize, 0, totalSize) * 100 / totalSize /
                                    kDownloadLineStep);
  const bool newStep = step != lastDownloadStep_;
  lastDownloadStep_ = step;
  Draw(newStep);
}

void ProgressView::Draw(bool textChanged) {
  const std::string text =
      (label_.empty() ? "" : label_ + "  ") + statusLine_ + "  " + Bar(position_);
  switch (style_) {
    case ProgressStyle::kQuiet:
      return;
    case ProgressStyle::kTerminal:
      // "\r" returns to the start of the line and "\x1b[K" clears it, so a shorter text leaves no
      // leftovers; the line is left open without a newline.
      std::fprintf(out_, "\r\x1b[K%s", text.c_str());
      lineOpen_ = true;
      break;
    case ProgressStyle::kLines:
      if (!textChanged) {
        return;
      }
      std::fprintf(out_, "%s\n", text.c_str());
      break;
  }
  std::fflush(out_);
}

void ProgressView::EndLine() {
  // Only the terminal style leaves a line open, so for the other styles this writes nothing.
  if (lineOpen_) {
    std::fputc('\n', out_);
    std::fflush(out_);
    lineOpen_ = false;
  }
}

}  // namespace cli
