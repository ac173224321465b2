/*
 * Downloads a pack into its folder below the module directory and keeps it only when its MD5
 * matches the index. SendDownloadProgressTo points the downloader's progress messages at a live
 * window or turns them off. DownloadPack calls it first, creates the pack folder, and checks for a
 * stop before each of its two attempts: the base URL with the folder, then the fallback URL.
 */
#include <string>

#include "engine/cloth_manager.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "settings/process_values.h"
#include "support/crypto/file_md5.h"
#include "support/module_paths.h"

namespace engine {
namespace {

// A fetched pack must be the one the index describes; a corrupt one never reaches the game.
bool KeepIfIntact(const std::string& packPath, const std::string& expectedMd5) {
  // An empty expected MD5 skips the check, so a pack without an index hash is kept as fetched.
  // Otherwise the comparison ignores letter case.
  if (expectedMd5.empty() ||
      platform::EqualsIgnoringCase(support::FileMd5(packPath), expectedMd5)) {
    return true;
  }
  // The attributes are reset before the delete so that a read-only download can still be removed.
  platform::SetAttributes(packPath, platform::kAttributeNormal);
  platform::RemoveFile(packPath);
  return false;
}

}  // namespace

void ClothManager::SendDownloadProgressTo(platform::WindowHandle window) {
  if (platform::IsWindow(window)) {
    m_downloader.m_notify = 1;
    m_downloader.m_notifyWindow = window;
    m_downloader.m_notifyMessage = platform::WM_DOWNLOAD_PROGRESS;
    // The three tags are reset on every call with a live window; the else branch leaves them as
    // they were.
    m_downloader.m_tag1 = -1;
    m_downloader.m_tag2 = -1;
    m_downloader.m_tag3 = -1;
  } else {
    m_downloader.m_notify = 0;
    m_downloader.m_notifyWindow = 0;
    m_downloader.m_notifyMessage = 0;
  }
}

ClothManager::PackDownload ClothManager::DownloadPack(const std::string& packFolder,
                                                      const std::string& moduleFileName,
                                                      const std::string& expectedMd5,
                                                      const std::string& packPath,
                                                      platform::WindowHandle progressWindow) {
  SendDownloadProgressTo(progressWindow);

  const std::string packDirectory = support::GetModuleDirectory() + packFolder;
  if (!platform::IsFolder(packDirectory)) {
    platform::CreateFolderTree(packDirectory);
  }

  // Without a base there is no first address: a bare folder and name would be taken for a host.
  if (!settings::g_strDownloadBaseUrl.empty()) {
    if (IsStopRequested()) {
      return PackDownload::kCancelled;
    }
    const int result = m_downloader.Download(
        settings::g_strDownloadBaseUrl + packFolder + moduleFileName, 0, packPath);
    if (result == CHttpDownload::kCancelled) {
      return PackDownload::kCancelled;
    }
    // Any result up to kUpToDate counts as fetched. A bad hash deletes the file and falls through
    // to the fallback URL.
    if (result <= CHttpDownload::kUpToDate && KeepIfIntact(packPath, expectedMd5)) {
      return PackDownload::kReady;
    }
  }
  if (IsStopRequested()) {
    return PackDownload::kCancelled;
  }
  // The fallback address takes the bare module name without packFolder. A cancel here has no
  // branch of its own and ends as kFailed.
  const int result =
      m_downloader.Download(settings::g_strFallbackDownloadUrl + moduleFileName, 0, packPath);
  if (result <= CHttpDownload::kUpToDate && KeepIfIntact(packPath, expectedMd5)) {
    return PackDownload::kReady;
  }
  return PackDownload::kFailed;
}

}  // namespace engine
