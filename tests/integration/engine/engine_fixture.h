#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/cloth_manager.h"
#include "engine/game_folders.h"
#include "platform/window_messages.h"
#include "settings/process_values.h"
#include "support/environment_posix_names.h"
#include "support/temp_folder.h"
#include "unit/zip/zip_test_support.h"
#include "window_thread.h"

namespace engine_testing {

using StatusMessage = std::pair<int, int>;  // (progress, status)

// A progress window stand-in on its own thread, as the real one runs on the user-interface
// thread while the engine works on a worker: it records every WM_SWAP_STATUS and counts the
// downloader's progress messages.
class StatusWindow {
 public:
  StatusWindow()
      : window_([this](uint32_t message, platform::WParam wParam, platform::LParam lParam) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (message == platform::WM_SWAP_STATUS) {
            statuses_.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
          } else if (message == platform::WM_DOWNLOAD_PROGRESS) {
            ++downloadMessages_;
            if (onDownloadMessage_) {
              onDownloadMessage_();
            }
          }
        }) {
    settings::m_hSwapWnd = window_.handle();
  }

  ~StatusWindow() { settings::m_hSwapWnd = 0; }

  StatusWindow(const StatusWindow&) = delete;
  StatusWindow& operator=(const StatusWindow&) = delete;

  std::vector<StatusMessage> TakeStatuses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(statuses_, {});
  }
  // Runs on the window's thread for every download progress message, as a window's handler does.
  void OnDownloadMessage(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    onDownloadMessage_ = std::move(handler);
  }
  int downloadMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return downloadMessages_;
  }

 private:
  std::mutex mutex_;
  std::vector<StatusMessage> statuses_;
  int downloadMessages_ = 0;
  std::function<void()> onDownloadMessage_;
  WindowThread window_;  // last: it goes first, before what its handler uses
};

// A program folder, a game install with a cooked-package folder, and the process-wide values
// pointing at them.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VESTRA_HOME", home_.path().c_str(), 1);
    gameRoot_ = home_.path() + "game/";
    testing_support::WriteBytes(gameRoot_ + std::string(engine::kLauncherSuffix), "launcher");
    cooked_ = gameRoot_ + std::string(engine::kCookedSuffix);
    testing_support::WriteBytes(cooked_ + ".keep", "");
    settings::g_strGamePath = gameRoot_ + std::string(engine::kLauncherSuffix);
    settings::g_strDownloadBaseUrl.clear();
    settings::g_strFallbackDownloadUrl.clear();
  }

  void TearDown() override { unsetenv("VESTRA_HOME"); }

  engine::ClothManager& manager() { return engine::ClothManager::Instance(); }
  std::string home() const { return home_.path(); }
  std::string cooked() const { return cooked_; }
  std::string stateFile() const { return home_.path() + "usedcloth.data"; }

  void WriteGameFile(const std::string& name, const std::string& bytes) {
    testing_support::WriteBytes(cooked_ + name, bytes);
  }
  std::string GameFile(const std::string& name) const {
    return testing_support::ReadBytes(cooked_ + name);
  }
  bool GameFileExists(const std::string& name) const {
    return std::ifstream(cooked_ + name).good();
  }

  // Why a test whose packs nginx serves is skipped in the Windows build.
  static constexpr const char* kServedByNginx =
      "its packs are served by nginx, a Linux program that a test running under Wine cannot "
      "start and wait for";

  // A zip archive at path holding the entries in the given order, made by the zip tool. Under
  // Wine the zip tool cannot be started and waited for; the archive is built in memory there,
  // deflated as the tool would.
  static void MakePack(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& entries) {
#if defined(_WIN32)
    std::vector<zip_test::HandEntry> handEntries;
    for (const auto& [name, bytes] : entries) {
      handEntries.emplace_back(name, bytes, 8);
    }
    testing_support::WriteBytes(path, zip_test::BuildArchive(handEntries));
#else
    testing_support::TempFolder staging;
    std::string names;
    for (const auto& [name, bytes] : entries) {
      testing_support::WriteBytes(staging.path() + name, bytes);
      names += " '" + name + "'";
    }
    testing_support::WriteBytes(path, "");
    std::remove(path.c_str());
    const std::string command =
        "cd '" + staging.path() + "' && zip -q -X -D '" + path + "'" + names;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
#endif
  }

  // A pack index naming the packs with their folders and MD5s.
  void WritePackIndex(const std::vector<engine::ClothPackFile>& packs) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n";
    for (const auto& pack : packs) {
      text += "<P FileNAME=\"" + pack.FileNAME + "\" md5=\"" + pack.md5 + "\" Folder=\"" +
              pack.Folder + "\" IsUnzip=\"" + pack.IsUnzip + "\"/>\r\n";
    }
    text += "</AddOnList>\r\n";
    testing_support::WriteBytes(home_.path() + "PACKHASH", text);
  }

  static engine::ClothSwapRequest Request(const std::string& pack, const std::string& id,
                                          const std::string& race, const std::string& gender) {
    return engine::ClothSwapRequest{pack, id, "From" + id, "To" + id, gender, race};
  }

 private:
  testing_support::TempFolder home_;
  std::string gameRoot_;
  std::string cooked_;
};

}  // namespace engine_testing
