/*
 * Builds the controller's block and talks to the version service and the downloader. The
 * constructor zeroes the block and fills the default service names, Init adds the per-tool names
 * and event names, and CheckVersion fills the digests and addresses that the later steps read.
 * Every text reaches the block through SetField, so one text that does not fit clears BlockFits
 * for good. DownloadFile and StopWorker share m_activeDownload under m_downloadLock, which lets a
 * stop from another thread cancel a download under way.
 */
#include "upgrade/tool_upgrade.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "net/get_param.h"
#include "net/http_download.h"
#include "net/server_call.h"
#include "platform/files.h"
#include "support/crypto/hex_text.h"
#include "support/module_paths.h"
#include "upgrade/service_address.h"

namespace upgrade {

CToolUpgrade::CToolUpgrade() {
  // After zeroing, every field is an empty terminated text and m_upgradeMode is 0 until a check
  // answers.
  std::memset(&m_block, 0, sizeof m_block);
  SetField(m_block.m_serviceUrl, BuiltInServiceUrl());
  SetField(m_block.m_moduleListName, kDefaultModuleListName);
  SetField(m_block.m_updaterName, kDefaultUpdaterName);
}

CToolUpgrade::~CToolUpgrade() { StopWorker(); }

void CToolUpgrade::StopWorker() {
  // Every wait of the worker looks at this flag in short steps, and a download under way is
  // cancelled (again and again, since a download clears its flag when it starts), so the join
  // cannot hang.
  m_stopping = true;
  // The loop runs only while the worker is still busy; once Run has returned, the join below does
  // not wait.
  while (m_worker.joinable() && !m_workerDone) {
    {
      const std::lock_guard<std::mutex> lock(m_downloadLock);
      if (m_activeDownload != nullptr) {
        m_activeDownload->m_cancel = 1;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (m_worker.joinable()) {
    m_worker.join();
  }
}

void CToolUpgrade::Init(platform::WindowHandle mainWindow, const std::string& toolName,
                        const std::string& serviceKey, const std::string& exeName,
                        const std::string& extraText) {
  m_block.m_hMainWnd = mainWindow;
  // The updater is later started with "|" followed by this name, which is also the shared memory
  // the block is written to.
  m_mappingName = std::string(kMappingPrefix) + toolName;
  SetField(m_block.m_updaterExitEvent, std::string(kUpdaterExitPrefix) + toolName);
  SetField(m_block.m_toolExitEvent, std::string(kToolExitPrefix) + toolName);
  SetField(m_block.m_exeName, exeName);
  SetField(m_block.m_extraText, extraText);
  SetField(m_block.m_toolName, toolName);
  SetField(m_block.m_serviceKey, serviceKey);
  m_toolKey = toolName;
}

void CToolUpgrade::SetServiceNames(const std::string& serviceUrl, const std::string& moduleListName,
                                   const std::string& updaterName) {
  // An empty argument keeps the value already in place, whether that is a default or an earlier
  // call's value.
  if (!serviceUrl.empty()) {
    SetField(m_block.m_serviceUrl, serviceUrl);
  }
  if (!moduleListName.empty()) {
    SetField(m_block.m_moduleListName, moduleListName);
  }
  if (!updaterName.empty()) {
    SetField(m_block.m_updaterName, updaterName);
  }
}

int CToolUpgrade::CheckVersion() {
  const std::string request = "ToolKey=" + m_toolKey;
  std::string reply;
  // The answer counts only when the call succeeded and the reply's code is "100"; otherwise the
  // reply is cleared so every value below falls back to the state file.
  const bool answered = ServerCall(request, request, std::string(FieldText(m_block.m_serviceUrl)),
                                   std::string(FieldText(m_block.m_serviceKey)), reply) &&
                        GetParam(reply, "code") == "100";
  if (answered) {
    // The mode is set only on an answer, so a failed check leaves the earlier mode, which is 0 on
    // a fresh controller.
    m_block.m_upgradeMode = ParseUpgradeMode(GetParam(reply, "UpgradeMode"));
  } else {
    reply.clear();
  }
  // Each value is written to, and falls back to, the same single state key.
  const auto settle = [&reply](std::string_view name, std::string_view key) {
    return SettleValue(name, GetParam(reply, name), {key}, key);
  };
  m_lastCheck = {
      settle("ModuleListCfgFileMD5", kListMd5Key),     settle("ModuleListCfgFileURL", kListUrlKey),
      settle("UpdateExeMD5", kUpdaterMd5Key),          settle("UpdateExeURL", kUpdaterUrlKey),
      settle("ModuleFileDownBaseURL", kModuleBaseKey), settle("UpgradeLogURL", kUpgradeLogKey),
  };
  // Indexes 0 to 5 follow the order of the list above, so a change to that order must change these
  // lines too.
  m_moduleListMd5 = m_lastCheck[0].value;
  m_moduleListUrl = m_lastCheck[1].value;
  m_updaterMd5 = m_lastCheck[2].value;
  m_updaterUrl = m_lastCheck[3].value;
  SetField(m_block.m_moduleBaseUrl, m_lastCheck[4].value);
  SetField(m_block.m_upgradeLogUrl, m_lastCheck[5].value);
  return answered ? 1 : 0;
}

int CToolUpgrade::DownloadFile(const std::string& url, const std::string& localPath) {
  platform::CreateFolderTree(support::GetPathDirectory(localPath));
  CHttpDownload download;
  {
    const std::lock_guard<std::mutex> lock(m_downloadLock);
    // Checked under the lock, so no download starts once StopWorker has set the flag.
    if (m_stopping) {
      return 0;
    }
    m_activeDownload = &download;
  }
  const int result = download.Download(url, 1, localPath);
  const std::lock_guard<std::mutex> lock(m_downloadLock);
  // Cleared under the lock before the local download is destroyed, so StopWorker never cancels an
  // object that is gone.
  m_activeDownload = nullptr;
  return result == CHttpDownload::kComplete ? 1 : 0;
}

std::string CToolUpgrade::EncryptValue(const std::string& plain, const std::string& key) {
  return support::EncryptText(plain, key);
}

int CToolUpgrade::ParseUpgradeMode(const std::string& text) {
  // "3" gives 3, while "0", "5", "12" and "" give 0.
  return text.size() == 1 && text[0] >= '1' && text[0] <= '4' ? text[0] - '0' : 0;
}

std::string CToolUpgrade::ModuleListPath() const {
  return support::GetModuleDirectory() + std::string(FieldText(m_block.m_moduleListName));
}

}  // namespace upgrade
