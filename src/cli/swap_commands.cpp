/*
 * Runs the costume commands from the terminal. The status command prints the engine's JSON report.
 * The apply and restore commands first refuse when the game is running or no game path is set;
 * they then hand the engine's work to a worker through RunWithStatusWindow and turn the statuses
 * it reports into progress lines and an exit code. For apply, a BatchTrace fed by the handlers on
 * this thread records which request each status belongs to, and the trace's outcomes, not the
 * engine's return values, decide the summary. Interruption handling is installed before the window
 * runs and released before any report is printed.
 */
#include "cli/swap_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/batch_trace.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/request_file.h"
#include "cli/status_pump.h"
#include "cli/status_texts.h"
#include "engine/cloth_manager.h"
#include "platform/game_window.h"
#include "settings/process_values.h"

namespace cli {
namespace {

// The checks the page's calls make before any game file is touched; 0 when the work may start.
int RefusalBeforeSwap() {
  // The running game is checked first, so it gets its own exit code even when the game path is
  // also unset.
  if (platform::IsGameRunning()) {
    std::fprintf(stderr, "%s\n", std::string(kGameRunningText).c_str());
    return kExitGameRunning;
  }
  // Two lines are printed here: the program's own text, then an English hint that names --game and
  // the Config.ini in the program folder.
  if (settings::g_strGamePath.empty()) {
    std::fprintf(stderr, "%s\n", std::string(kBadGamePathText).c_str());
    std::fprintf(stderr,
                 "vestra-cli: no game location: give --game, or set GamePath in %sConfig.ini\n",
                 settings::g_strAppDir.c_str());
    return kExitNoGamePath;
  }
  return 0;
}

// Counts from one: index 0 of 3 requests for pack a.zip gives "[1/3] a.zip".
std::string RequestLabel(std::size_t index, std::size_t count,
                         const engine::ClothSwapRequest& request) {
  return "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " +
         request.ModuleFileName;
}

}  // namespace

// The report is written byte for byte with no newline added, and the command always succeeds.
int RunStatus() {
  const std::string report = engine::ClothManager::Instance().GetCurrentClothesJson();
  std::fwrite(report.data(), 1, report.size(), stdout);
  return kExitSuccess;
}

// A request file that cannot be loaded is a usage error, reported before the game checks. An empty
// but valid list still goes through the refusals and the full restore.
int RunApply(const CommandLine& line, ProgressView& view) {
  std::vector<engine::ClothSwapRequest> requests;
  std::string error;
  if (!LoadApplyRequest(line.arguments.at(0), requests, error)) {
    std::fprintf(stderr, "vestra-cli: %s\n", error.c_str());
    return kExitUsage;
  }
  if (const int refusal = RefusalBeforeSwap(); refusal != 0) {
    return refusal;
  }

  engine::ClothManager& manager = engine::ClothManager::Instance();
  // The trace is sized to the batch and is filled only by the handlers, which run on this thread
  // as the worker's messages arrive.
  BatchTrace trace(requests.size());
  StatusHandlers handlers;
  // The index comes from the worker's AnnounceRequest in the loop below, which sends only indices
  // of requests.
  handlers.onRequestStart = [&](int index) {
    trace.StartRequest(index);
    view.SetLabel(RequestLabel(static_cast<std::size_t>(index), requests.size(),
                               requests[static_cast<std::size_t>(index)]));
  };
  handlers.onSwapStatus = [&](int progress, int status) {
    trace.OnSwapStatus(progress, status);
    // The completion text tells the player that every swap is in place: not after a failure.
    const bool finalOne =
        trace.IsOnLastRequest() && (status != engine::StatusApplyDone || trace.AllApplied());
    // Example: on the last of three requests, ApplyDone is final only when the first two were
    // applied too; any other status on the last request is final.
    view.OnSwapStatus(progress, status, finalOne);
  };
  handlers.onDownload = [&](const DownloadProgress& record) {
    view.OnDownload(record.doneSize, record.totalSize);
  };

  // A stop request left from earlier is cleared so that the batch can start; an interruption is
  // then turned into the engine's stop request.
  manager.ClearStopRequest();
  CatchInterruption(nullptr, [] { engine::ClothManager::Instance().RequestStop(); });
  const bool ran = RunWithStatusWindow(handlers, [&](platform::WindowHandle window) {
    // Every original is put back before the first swap. For an empty batch the worker sends
    // ApplyDone itself, so the view still ends on the completion text.
    manager.RestoreAll(true);
    if (requests.empty()) {
      platform::SendMessage(window, platform::WM_SWAP_STATUS, 0, engine::StatusApplyDone);
      return;
    }
    // WasInterrupted is checked before each request: an interruption lets the running swap end and
    // starts no further one.
    for (std::size_t index = 0; index < requests.size() && !WasInterrupted(); ++index) {
      AnnounceRequest(window, static_cast<int>(index));
      manager.ApplySwap(requests[index]);
    }
  });
  ReleaseInterruption();
  view.EndLine();
  // Without a window the job never ran, so the trace holds nothing worth reporting.
  if (!ran) {
    return ReportNoStatusWindow();
  }

  // Every request not applied is counted and named on standard error. A download failure is
  // remembered so that the missing --download-base can be explained below.
  std::size_t failed = 0;
  bool downloadFailed = false;
  for (std::size_t index = 0; index < requests.size(); ++index) {
    const RequestOutcome outcome = trace.Outcome(index);
    if (outcome == RequestOutcome::kApplied) {
      continue;
    }
    ++failed;
    downloadFailed = downloadFailed || outcome == RequestOutcome::kDownloadFailed;
    std::fprintf(stderr, "vestra-cli: request %zu of %zu (%s) failed: %s\n", index + 1,
                 requests.size(), requests[index].ModuleFileName.c_str(),
                 std::string(DescribeOutcome(outcome)).c_str());
  }
  if (downloadFailed && !line.downloadBase) {
    std::fprintf(stderr,
                 "vestra-cli: no --download-base was given: packs not yet in the program folder "
                 "were asked only of the fallback address %s\n",
                 settings::g_strFallbackDownloadUrl.c_str());
  }
  if (WasInterrupted()) {
    std::fprintf(stderr, "vestra-cli: interrupted\n");
  }
  // The batch fails when any request failed or when the trace does not count the batch as all
  // applied.
  if (failed > 0 || !trace.AllApplied()) {
    std::fprintf(stderr, "vestra-cli: apply: %zu of %zu requests failed\n", failed,
                 requests.size());
    return kExitFailed;
  }
  // Only the success summary is silenced by --quiet; failures are printed either way.
  if (!line.quiet) {
    std::fprintf(stderr, "vestra-cli: apply: %zu of %zu requests applied\n", requests.size(),
                 requests.size());
  }
  return kExitSuccess;
}

// Restore makes the same refusal checks but reads no request file; its result comes only from the
// statuses the engine reports.
int RunRestore(ProgressView& view) {
  if (const int refusal = RefusalBeforeSwap(); refusal != 0) {
    return refusal;
  }
  bool restoreDone = false;
  bool restoreFailed = false;
  StatusHandlers handlers;
  handlers.onSwapStatus = [&](int progress, int status) {
    // Both flags latch: once any status sets them they stay set, so a later status cannot hide a
    // failure.
    restoreDone = restoreDone || status == engine::StatusRestoreDone;
    restoreFailed = restoreFailed || status == engine::StatusApplyFailed;
    // Every restore status is passed as final, so RestoreDone or ApplyFailed shows its completion
    // text.
    view.OnSwapStatus(progress, status, true);
  };
  // A first Ctrl+C lets the restore run to its end; a second ends it at once, and the journal
  // lets the next command finish it.
  CatchInterruption(nullptr);
  const bool ran = RunWithStatusWindow(
      handlers, [](platform::WindowHandle) { engine::ClothManager::Instance().RestoreAll(false); });
  ReleaseInterruption();
  view.EndLine();
  if (!ran) {
    return ReportNoStatusWindow();
  }
  // A failure outranks a done report. A run that reported neither also fails, since nothing
  // confirms that the files are back.
  if (restoreFailed) {
    std::fprintf(stderr,
                 "vestra-cli: restore: some game files could not be put back, or the record could "
                 "not be written; what is not back stays recorded, so run restore again once the "
                 "files are free\n");
    return kExitFailed;
  }
  if (!restoreDone) {
    std::fprintf(stderr, "vestra-cli: restore: the engine did not report the restore as done\n");
    return kExitFailed;
  }
  return kExitSuccess;
}

}  // namespace cli
