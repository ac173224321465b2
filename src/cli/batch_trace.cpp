/*
 * Tracks, for each request of an apply batch, whether it started, whether its download reported
 * failure and its last completion status, then turns these into a RequestOutcome. StartRequest
 * chooses the request that later OnSwapStatus calls are charged to, so it must be called before
 * that request's statuses arrive. An empty batch keeps only one flag, set once StatusApplyDone has
 * arrived. Outcome and AllApplied read the record back after the batch, and DescribeOutcome turns
 * an outcome into a sentence.
 */
#include "cli/batch_trace.h"

#include "engine/cloth_records.h"

namespace cli {

void BatchTrace::StartRequest(int index) {
  // An index outside the batch is ignored and current_ keeps its old value, so later statuses
  // still go to the previous request.
  if (index >= 0 && static_cast<std::size_t>(index) < requests_.size()) {
    current_ = index;
    requests_[static_cast<std::size_t>(index)].started = true;
  }
}

void BatchTrace::OnSwapStatus(int progress, int status) {
  if (requests_.empty()) {
    // The flag stays set once StatusApplyDone has arrived, whatever statuses come after it.
    emptyBatchDone_ = emptyBatchDone_ || status == engine::StatusApplyDone;
    return;
  }
  // Statuses that arrive before the first StartRequest are dropped.
  if (current_ < 0) {
    return;
  }
  Trace& trace = requests_[static_cast<std::size_t>(current_)];
  if (status == engine::StatusDownloading) {
    // The engine reports a finished download with 100 and a failed one with 0.
    trace.downloadFailed = progress == 0;
  } else if (status == engine::StatusApplyDone || status == engine::StatusApplyFailed) {
    // A later completion overwrites an earlier one: Done and then Failed leaves Failed.
    trace.completion = status;
  }
}

bool BatchTrace::IsOnLastRequest() const {
  // An empty batch counts as being on its last request; a batch that has not started any request
  // never does.
  return requests_.empty() || current_ == static_cast<int>(requests_.size()) - 1;
}

RequestOutcome BatchTrace::Outcome(std::size_t index) const {
  // at() throws std::out_of_range for an index past the request count.
  const Trace& trace = requests_.at(index);
  if (!trace.started) {
    return RequestOutcome::kNotStarted;
  }
  // A completion status ranks above the download flag: a request whose download reported 0 but
  // which then got StatusApplyDone counts as applied.
  if (trace.completion == engine::StatusApplyDone) {
    return RequestOutcome::kApplied;
  }
  if (trace.completion == engine::StatusApplyFailed) {
    return RequestOutcome::kApplyFailed;
  }
  return trace.downloadFailed ? RequestOutcome::kDownloadFailed : RequestOutcome::kNoFinalStatus;
}

bool BatchTrace::AllApplied() const {
  if (requests_.empty()) {
    return emptyBatchDone_;
  }
  // A single request that was not started, or that lacks StatusApplyDone, makes the whole batch
  // fail.
  for (std::size_t index = 0; index < requests_.size(); ++index) {
    if (Outcome(index) != RequestOutcome::kApplied) {
      return false;
    }
  }
  return true;
}

std::string_view DescribeOutcome(RequestOutcome outcome) {
  switch (outcome) {
    case RequestOutcome::kNotStarted:
      return "not started: the batch was interrupted before it";
    case RequestOutcome::kApplied:
      return "applied";
    case RequestOutcome::kDownloadFailed:
      return "download failed: neither the download base nor the fallback address gave the pack "
             "(or it did not match its MD5 in PACKHASH)";
    case RequestOutcome::kApplyFailed:
      return "apply failed (替换失败): the pack name is unsafe, the game's cooked-package folder "
             "is "
             "missing, or the pack is not a readable zip archive";
    case RequestOutcome::kNoFinalStatus:
      return "ended without a final status: the pack file was missing after the download, or the "
             "work was interrupted";
  }
  // Only reached for a value outside the enumerators; it gives an empty view.
  return {};
}

}  // namespace cli
