#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// How each request of an apply batch ended, read from the statuses the engine sent while it ran.
namespace cli {

enum class RequestOutcome {
  kNotStarted,      // the batch was interrupted before it
  kApplied,         // StatusApplyDone
  kDownloadFailed,  // StatusDownloading with progress 0: neither address gave an intact pack
  kApplyFailed,     // StatusApplyFailed
  kNoFinalStatus,   // ended silently: the pack was missing after the download, or cancelled
};

class BatchTrace {
 public:
  explicit BatchTrace(std::size_t requestCount) : requests_(requestCount) {}

  void StartRequest(int index);
  void OnSwapStatus(int progress, int status);

  // Whether the status just received belongs to the last request (or to an empty batch).
  bool IsOnLastRequest() const;
  RequestOutcome Outcome(std::size_t index) const;
  // Every request applied; an empty batch must have reported StatusApplyDone.
  bool AllApplied() const;

 private:
  struct Trace {
    bool started = false;
    bool downloadFailed = false;
    int completion = 0;  // the last completion status, 0 for none
  };
  std::vector<Trace> requests_;
  int current_ = -1;
  bool emptyBatchDone_ = false;
};

// A sentence telling the user what the outcome means.
std::string_view DescribeOutcome(RequestOutcome outcome);

}  // namespace cli
