#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window_messages.h"
#include "upgrade/file_mapping.h"
#include "upgrade/tool_upgrade_block.h"
#include "upgrade/upgrade_state.h"

class CHttpDownload;

namespace upgrade {

// The upgrade controller, one per main window: it asks the version service about the program,
// brings the module list up to date and works out which module files differ from it, filling the
// block the updater program receives. Init runs on the user-interface thread before the worker
// starts; everything else runs on the worker.
class CToolUpgrade {
 public:
  static constexpr std::string_view kMappingPrefix = "__2DFASDF11!!_FILEMAPING_NAME_";
  static constexpr std::string_view kUpdaterExitPrefix = "__258@@*DD55__NOTE_TO_TOOLUPGRADE_EXIT_";
  static constexpr std::string_view kToolExitPrefix = "__5@55DF158__NOTE_TO_TOOL_EXIT_";
  static constexpr std::string_view kDefaultModuleListName = "ToolUp.key";
  static constexpr std::string_view kDefaultUpdaterName = "ToolUpdater.exe";

  // A zeroed block with the built-in service address, "ToolUp.key" and "ToolUpdater.exe".
  CToolUpgrade();
  virtual ~CToolUpgrade();
  CToolUpgrade(const CToolUpgrade&) = delete;
  CToolUpgrade& operator=(const CToolUpgrade&) = delete;

  // The names and keys the checks and the hand-off use.
  virtual void Init(platform::WindowHandle mainWindow, const std::string& toolName,
                    const std::string& serviceKey, const std::string& exeName,
                    const std::string& extraText);
  // Each non-empty argument replaces its default.
  virtual void SetServiceNames(const std::string& serviceUrl, const std::string& moduleListName,
                               const std::string& updaterName);
  // The whole background sequence: with mode 0 the check, the module list sync and the changed
  // modules first, and the hand-off only when something changed; any other mode hands off at
  // once.
  virtual void Run(int mode);

  // Asks the service about the tool: 1 when it answered with code "100", else 0. Every value the
  // service did not give is taken from "ToolUpgrade.dat"; the given ones are stored there.
  virtual int CheckVersion();
  // Fetches the module list when the local one's MD5 differs from the announced one (letter case
  // aside) or it is missing; the download's result, or 0 when the list is current.
  virtual int SyncModuleList();
  // Fills m_changedModules with "Folder+FileNAME|IsUnzip" of every module whose local digest
  // differs from the list's; 1 when any does, else 0 (also for a missing or unreadable list).
  virtual int CollectChangedModules();
  // Sets the updater-exit event when it exists: 1 when it was set, else 0.
  virtual int SignalUpdaterExit();
  virtual ToolUpgradeBlock* GetSharedBlock();
  // Hands the changed modules to the updater: fetches it when its digest is not the announced
  // one, publishes the block, starts the updater, waits until it asks the tool to exit, closes
  // the main window and waits for the updater to end. 1 when the updater was started, else 0.
  virtual int LaunchUpdater(int mode);
  // Copies the block into the shared memory named m_mappingName: 1 when done, else 0.
  virtual int PublishSharedBlock();

  // Downloads url to localPath, creating its missing folders: 1 when done, else 0.
  virtual int DownloadFile(const std::string& url, const std::string& localPath);
  // The hex form of the plain text enciphered under the key text.
  virtual std::string EncryptValue(const std::string& plain, const std::string& key);
  // 1 to 4 for exactly those digits, else 0.
  virtual int ParseUpgradeMode(const std::string& text);

  // Runs Run(mode) on a worker thread of the controller's own; StopWorker (or the controller's
  // destruction) ends every wait of it and joins it.
  void StartWorker(int mode);
  // Ends the worker's waits, cancels its download and joins it; nothing when none runs.
  void StopWorker();

  // False once a text did not fit its field of the block: the block must then not be handed to
  // the updater.
  bool BlockFits() const { return m_blockFits; }
  // The values of the last CheckVersion and where each came from.
  const CheckReport& LastCheckReport() const { return m_lastCheck; }

  ToolUpgradeBlock m_block;
  std::string m_moduleListMd5;
  std::string m_moduleListUrl;
  std::string m_updaterMd5;
  std::string m_updaterUrl;
  std::string m_mappingName;
  CFileMapping m_mapping;
  std::string m_toolKey;

 private:
  template <std::size_t N>
  void SetField(char (&field)[N], std::string_view text) {
    m_blockFits = CopyToField(field, text) && m_blockFits;
  }
  std::string ModuleListPath() const;
  // The updater's path once it is the announced program, fetched beside the old one when needed;
  // empty when no verified updater can be had.
  std::string VerifiedUpdaterPath();
  // Sleeps in short steps; false once the controller is being destroyed.
  bool PauseUnlessStopping(uint32_t milliseconds);

  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_workerDone{false};
  std::thread m_worker;
  // The download under way on the worker, which the destruction cancels.
  std::mutex m_downloadLock;
  CHttpDownload* m_activeDownload = nullptr;

  bool m_blockFits = true;
  CheckReport m_lastCheck;
};

}  // namespace upgrade
