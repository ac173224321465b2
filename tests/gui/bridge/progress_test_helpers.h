#pragma once

// Shared by the progress window's tests: a demo world (game install, packs, program folder) whose
// packs nginx serves, the engine pointed at it, a window that records what it showed, and real
// clicks on its buttons.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../framework/gui_test_helpers.h"
#include "bridge/change_skin_pop_wnd.h"
#include "bridge/swap_worker.h"
#include "engine/apply_request.h"
#include "engine/cloth_manager.h"
#include "settings/process_values.h"
#include "support/net_peers.h"
#include "support/temp_folder.h"

namespace progress_test {

namespace fs = std::filesystem;

inline constexpr int kStillOpen = -5;
inline constexpr const char* kApplyDone = "模型生成完成,欢迎进入游戏体验!";
inline constexpr const char* kRestoreDone = "模型还原完成,欢迎进入游戏体验!";
inline constexpr const char* kFailed = "替换失败";

// The progress window as the bridge opens it, noting what it shows after each message it handles.
class WatchedWindow : public CChangeSKinPopWnd {
 public:
  using CChangeSKinPopWnd::CChangeSKinPopWnd;

  std::vector<std::pair<int, int>> statuses;  // (progress, status) in arrival order
  std::vector<std::string> completions;       // every completion text that appeared
  std::vector<std::string> statusLines;       // every status line that appeared
  std::vector<int> downloadPositions;         // the bar after each download message
  int messagesFromWorker = 0;
  // Runs after the window has handled a status, still inside the worker's send.
  std::function<void(WatchedWindow&, int progress, int status)> onStatus;

  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override {
    const framework::LRESULT result = CChangeSKinPopWnd::WindowProc(message, wParam, lParam);
    const bool fromWorker =
        message == platform::WM_SWAP_STATUS || message == platform::WM_DOWNLOAD_PROGRESS ||
        message == bridge::kRequestStartMessage || message == bridge::kWorkerFinishedMessage;
    if (!fromWorker) {
      return result;
    }
    ++messagesFromWorker;
    if (message == platform::WM_SWAP_STATUS) {
      statuses.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
    }
    if (message == platform::WM_DOWNLOAD_PROGRESS) {
      downloadPositions.push_back(m_progress.GetPos());
    }
    if (!CompletionText().empty() &&
        (completions.empty() || completions.back() != CompletionText())) {
      completions.push_back(CompletionText());
    }
    if (!StatusLine().empty() && (statusLines.empty() || statusLines.back() != StatusLine())) {
      statusLines.push_back(StatusLine());
    }
    if (message == platform::WM_SWAP_STATUS && onStatus) {
      onStatus(*this, static_cast<int>(wParam), static_cast<int>(lParam));
    }
    return result;
  }
};

inline void ClickCentre(framework::CWnd& control) {
  framework::CRect rect;
  control.GetWindowRect(&rect);
  gui_test::ClickAt(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

// Runs the window modally; once it is on the screen, action runs inside its loop. A window the
// action left open is ended with kStillOpen.
inline framework::INT_PTR RunModal(CChangeSKinPopWnd& window, std::function<void()> action) {
  gui_test::RunLater(100, [&window, action = std::move(action)] {
    gui_test::WaitShown(window);
    action();
    framework::PumpUntil([&window] { return window.HasEnded(); }, 3000);
    if (!window.HasEnded() && window.m_hWnd != 0) {
      window.EndDialog(kStillOpen);
    }
  });
  return window.DoModal();
}

// Runs the window modally with nothing scheduled inside its loop, for tests that act from the
// window's own handlers while the worker waits for them. A window still open after the time-out
// is ended with kStillOpen.
inline framework::INT_PTR RunModalFor(CChangeSKinPopWnd& window, int milliseconds) {
  auto target = std::make_shared<CChangeSKinPopWnd*>(&window);
  gui_test::RunLater(milliseconds, [target] {
    if (*target && !(*target)->HasEnded() && (*target)->m_hWnd != 0) {
      (*target)->EndDialog(kStillOpen);
    }
  });
  const framework::INT_PTR result = window.DoModal();
  *target = nullptr;
  return result;
}

// Waits inside the loop until the worker has returned and the window shows its end state.
inline bool WaitForWorker(CChangeSKinPopWnd& window, int milliseconds = 60000) {
  const bool finished =
      framework::PumpUntil([&window] { return window.IsWorkerFinished(); }, milliseconds);
  framework::PumpFor(150);
  return finished;
}

// The whole cooked-package folder: relative name to bytes.
using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot Snapshot(const std::string& folder) {
  FolderSnapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      snapshot[fs::relative(entry.path(), folder).string()] =
          testing_support::ReadBytes(entry.path().string());
    }
  }
  return snapshot;
}

// The names whose bytes differ between two snapshots, or that only one of them has.
inline std::vector<std::string> ChangedFiles(const FolderSnapshot& before,
                                             const FolderSnapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != bytes) {
      changed.push_back(name);
    }
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) == 0) {
      changed.push_back(name);
    }
  }
  return changed;
}

// The entry names of a zip archive, as the unzip tool lists them.
inline std::vector<std::string> ArchiveNames(const std::string& archive) {
  std::vector<std::string> names;
  FILE* pipe = popen(("unzip -Z1 '" + archive + "'").c_str(), "r");
  if (!pipe) {
    return names;
  }
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string name = line;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
      name.pop_back();
    }
    if (!name.empty() && name.back() != '/') {
      names.push_back(name);
    }
  }
  pclose(pipe);
  return names;
}

inline std::string ArchiveEntry(const std::string& archive, const std::string& name) {
  std::string bytes;
  FILE* pipe = popen(("unzip -p '" + archive + "' '" + name + "'").c_str(), "r");
  if (!pipe) {
    return bytes;
  }
  char buffer[65536];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    bytes.append(buffer, got);
  }
  pclose(pipe);
  return bytes;
}

// A demo world built by the demo world maker; its server folder is served by nginx (with the
// given directives), the program folder, game location and download bases point into it.
class ProgressWindowTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    world_ = folder_.path() + "world/";
    const std::string command =
        std::string(VESTRA_DEMO_WORLD_PROGRAM) + " --files 40 '" + world_ + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    saved_ = {settings::g_strGamePath, settings::g_strDownloadBaseUrl,
              settings::g_strFallbackDownloadUrl};
    home_ = world_ + "home/";
    setenv("VESTRA_HOME", home_.c_str(), 1);
    settings::g_strGamePath = world_ + "game/tcls/launcher.exe";
    cooked_ = world_ + "game/contents/Local/TENCENT/CHINESES/CookedPC/";
    fs::copy_file(world_ + "server/PACKHASH", home_ + "PACKHASH");
    StartServer("");
    std::vector<engine::ClothSwapRequest> requests;
    ASSERT_TRUE(
        engine::ParseApplyRequest(testing_support::ReadBytes(world_ + "request.json"), requests));
    ASSERT_EQ(requests.size(), 3u);
    demoRequests_ = requests;
    original_ = Snapshot(cooked_);
  }

  void TearDown() override {
    engine::ClothManager::Instance().ClearStopRequest();
    settings::g_strGamePath = saved_[0];
    settings::g_strDownloadBaseUrl = saved_[1];
    settings::g_strFallbackDownloadUrl = saved_[2];
    unsetenv("VESTRA_HOME");
  }

  // (Re)starts nginx on a copy of the world's server folder.
  void StartServer(const std::string& directives) {
    server_.reset();
    server_ = std::make_unique<net_testing::NginxPeer>(directives);
    ASSERT_TRUE(server_->started());
    fs::copy(world_ + "server", server_->root(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    settings::g_strDownloadBaseUrl = server_->url("");
    settings::g_strFallbackDownloadUrl = server_->url("fallback-packs/");
  }

  // A request for a pack served from the server root, outside the pack index.
  static engine::ClothSwapRequest SlowPack() {
    return {"slow_0404.zip", "404", "旧衣", "慢衣", "男", "灵族"};
  }

  // A zip archive holding one stored entry, made by the zip tool.
  static void MakeArchive(const std::string& path, const std::string& name,
                          const std::string& bytes) {
    testing_support::TempFolder staging;
    testing_support::WriteBytes(staging.path() + name, bytes);
    const std::string command =
        "cd '" + staging.path() + "' && zip -q -0 -X -D '" + path + "' '" + name + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // A request for a pack the server does not have.
  static engine::ClothSwapRequest MissingPack() {
    return {"missing_9999.zip", "9999", "旧衣", "新衣", "男", "灵族"};
  }

  // Every file of the pack is in the game, and each file the game had is kept as its backup.
  void ExpectApplied(const engine::ClothSwapRequest& request) {
    const std::string pack = world_ + "server/clothpacks/" + request.ModuleFileName;
    const std::vector<std::string> names = ArchiveNames(pack);
    ASSERT_FALSE(names.empty()) << pack;
    for (const std::string& name : names) {
      EXPECT_TRUE(testing_support::ReadBytes(cooked_ + name) == ArchiveEntry(pack, name))
          << name << " is not the pack's";
      if (original_.count(name) != 0) {
        EXPECT_TRUE(testing_support::ReadBytes(cooked_ + name + ".hzbak") == original_.at(name))
            << name << " has no backup of the game's own file";
      }
    }
    EXPECT_NE(engine::ClothManager::Instance().GetCurrentClothesJson().find(
                  "\"ClothId\":\"" + request.ClothesInfoId + "\""),
              std::string::npos)
        << request.ClothesInfoId;
  }

  // Every file of the pack is the game's own.
  void ExpectUntouched(const engine::ClothSwapRequest& request) {
    const std::string pack = world_ + "server/clothpacks/" + request.ModuleFileName;
    for (const std::string& name : ArchiveNames(pack)) {
      if (original_.count(name) != 0) {
        EXPECT_TRUE(testing_support::ReadBytes(cooked_ + name) == original_.at(name))
            << name << " is not the game's own";
      } else {
        EXPECT_FALSE(fs::exists(cooked_ + name)) << name;
      }
      EXPECT_FALSE(fs::exists(cooked_ + name + ".hzbak")) << name;
    }
  }

  testing_support::TempFolder folder_;
  std::string world_;
  std::string home_;
  std::string cooked_;
  std::unique_ptr<net_testing::NginxPeer> server_;
  std::vector<engine::ClothSwapRequest> demoRequests_;
  FolderSnapshot original_;

 private:
  std::vector<std::string> saved_;
};

}  // namespace progress_test
