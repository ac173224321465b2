/*
 * Runs the start-up pack refresh from the terminal. It asks the version service about the pack
 * index and uses the service's download base unless one was given. It then runs ListUpdateWorker
 * on a worker behind the status window and prints the PackUpdateReport that the engine leaves on
 * ClothManager. Progress reaches the view through the window's pack-update and download messages,
 * and each of those messages also turns a pending interruption into the engine's stop request. The
 * exit code comes from the report and from whether the run was interrupted.
 */
#include "cli/update_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/status_pump.h"
#include "engine/cloth_manager.h"
#include "engine/list_update_worker.h"
#include "settings/process_values.h"
#include "upgrade/pack_check.h"

namespace cli {
namespace {

// An outcome outside the switch gives an empty text.
const char* DescribeIndex(engine::PackIndexOutcome outcome) {
  switch (outcome) {
    case engine::PackIndexOutcome::kCurrent:
      return "current";
    case engine::PackIndexOutcome::kReplaced:
      return "replaced by the announced one";
    case engine::PackIndexOutcome::kRejected:
      return "the downloaded index did not have the announced MD5; the old one was kept";
    case engine::PackIndexOutcome::kUnreachable:
      return "could not be downloaded; no pack was checked";
    case engine::PackIndexOutcome::kStopped:
      return "stopped";
  }
  return "";
}

// Prints nothing for an empty list; names are joined by commas, so {"a", "b"} gives "a, b".
void PrintNames(const char* title, const std::vector<std::string>& names) {
  if (names.empty()) {
    return;
  }
  std::string list;
  for (const std::string& name : names) {
    list += (list.empty() ? "" : ", ") + name;
  }
  std::fprintf(stderr, "vestra-cli: update: %s: %s\n", title, list.c_str());
}

void PrintReport(const engine::PackUpdateReport& report) {
  std::fprintf(stderr, "vestra-cli: update: pack index %s\n", DescribeIndex(report.index));
  std::fprintf(stderr, "vestra-cli: update: %zu stale pack(s), %zu refreshed\n",
               report.stale.size(), report.refreshed.size());
  PrintNames("refreshed", report.refreshed);
  // Deferred packs share one line whose title gives the reason: a running game, or else a missing
  // cooked-package folder.
  PrintNames(report.gameRunning ? "fetched, but the game is running; written at the next update"
                                : "fetched, but the game's cooked-package folder is missing; "
                                  "written at the next update",
             report.deferred);
  PrintNames("refused (unsafe names in the pack index)", report.refused);
  PrintNames("failed (not fetched, not the index's MD5, or not every entry written)",
             report.failed);
  // A stop is reported first; only a run that was not stopped and did not complete is said to have
  // left later packs unfetched.
  if (report.stopped) {
    std::fprintf(stderr, "vestra-cli: update: stopped\n");
  } else if (!report.completed) {
    std::fprintf(stderr, "vestra-cli: update: later packs were not fetched\n");
  }
}

}  // namespace

int RunUpdate(const CommandLine& line, ProgressView& view) {
  // A nonzero result means the service answered. The update goes on either way, using the stored
  // values when it did not.
  const bool answered = upgrade::CheckPackVersion() != 0;
  if (!line.quiet) {
    std::fprintf(stderr, "vestra-cli: update: pack check %s\n",
                 answered ? "answered by the version service"
                          : "not answered; stored values from ToolUpgrade.dat");
  }
  // Without --download-base, the service's module download base becomes the download base for this
  // run.
  if (!line.downloadBase) {
    settings::g_strDownloadBaseUrl = settings::m_strModuleFileDownBaseURL;
  }

  engine::ClothManager& manager = engine::ClothManager::Instance();
  // Ctrl+C ends the running download at once; the next message turns it into the engine's stop,
  // as the window's close does, so that no later download or pack's file work starts.
  const auto stopWhenInterrupted = [&manager] {
    // Checked on every message, so the stop is requested once, on the first message after the
    // interruption.
    if (WasInterrupted() && !manager.IsStopRequested()) {
      manager.RequestStop();
    }
  };
  StatusHandlers handlers;
  handlers.onPackUpdateStatus = [&view, &stopWhenInterrupted](int progress, int phase) {
    stopWhenInterrupted();
    view.OnPackUpdateStatus(progress, phase);
  };
  handlers.onDownload = [&view, &stopWhenInterrupted](const DownloadProgress& record) {
    stopWhenInterrupted();
    view.OnPackDownload(record.doneSize, record.totalSize);
  };
  // A window clears the stop before its worker starts; the worker's own end message is for a
  // window that stays up a while, which a terminal does not need.
  manager.ClearStopRequest();
  // The interruption cancels the engine's own downloader directly, so a running download ends at
  // once.
  CatchInterruption(&manager.m_downloader.m_cancel);
  const bool ran = RunWithStatusWindow(
      handlers, [](platform::WindowHandle window) { engine::ListUpdateWorker(window); });
  ReleaseInterruption();
  view.EndLine();
  if (!ran) {
    return ReportNoStatusWindow();
  }
  const engine::PackUpdateReport& report = manager.m_packUpdateReport;
  PrintReport(report);
  // A report that succeeded still gives failure when the run was interrupted.
  return report.Succeeded() && !WasInterrupted() ? kExitSuccess : kExitFailed;
}

}  // namespace cli
