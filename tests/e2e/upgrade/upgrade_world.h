#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_world/zip_writer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/crypto/file_md5.h"
#include "support/object_namespace.h"
#include "support/temp_folder.h"

// A program folder holding a copy of vestra-upgrade-host, which the tests start as the tool, and
// its log: each host and the updater append a line per stage, "<pid> <stage>".
namespace upgrade_world {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

inline constexpr const char* kHostName = "vestra-upgrade-host";

struct Module {
  std::string folder;  // with its trailing "/", or empty
  std::string name;
  std::string md5;
  bool unzip = false;
};

// "ToolUp.key" text for the modules.
inline std::string ModuleListText(const std::vector<Module>& modules) {
  std::string text = "<AddOnList>\r\n";
  for (const Module& module : modules) {
    text += "<P FileNAME=\"" + module.name + "\" md5=\"" + module.md5 + "\" Folder=\"" +
            module.folder + "\" IsUnzip=\"" + (module.unzip ? "1" : "0") + "\"/>\r\n";
  }
  return text + "</AddOnList>\r\n";
}

inline std::string Md5OfFile(const std::string& path) { return support::FileMd5(path); }

inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  demo_world::ZipWriter writer;
  for (const auto& [name, data] : entries) {
    writer.AddEntry(name, data, true);
  }
  return writer.Finish();
}

inline bool IsAlive(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

class HostWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::CreateFolderTree(tool_));
    ASSERT_TRUE(platform::CopyFileKeepingPermissions(VESTRA_UPGRADE_HOST, tool_ + kHostName));
    setenv("VESTRA_HOST_LOG", log_.c_str(), 1);
    unsetenv("VESTRA_HOME");
    unsetenv("VESTRA_UPDATER_FAULT");
    // Nobody listens there: both version checks fail at once unless a test serves them.
    setenv("VESTRA_SERVICE_URL", "http://127.0.0.1:9/Interfaces/AloneToolVer.aspx", 1);
  }

  void TearDown() override {
    StopEveryHost();
    children_.clear();
    EXPECT_TRUE(WaitFor([&] { return space_.Objects().empty(); }, 10000))
        << "objects left behind: " << space_.Objects().size();
  }

  static bool WaitFor(const std::function<bool()>& check, int milliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!check()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Starts the tool's host as a child of the test; its process id.
  int StartHost(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command = {tool_ + kHostName};
    command.insert(command.end(), arguments.begin(), arguments.end());
    children_.push_back(std::make_unique<testing_support::ChildProcess>());
    EXPECT_TRUE(children_.back()->Start(command));
    return children_.back()->pid();
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::istringstream text(ReadBytes(log_));
    for (std::string line; std::getline(text, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  // The process ids of the lines "<pid> <stage...>".
  std::vector<int> PidsAt(const std::string& stage) const {
    std::vector<int> pids;
    for (const std::string& line : LogLines()) {
      const std::size_t space = line.find(' ');
      if (space != std::string::npos && line.compare(space + 1, stage.size(), stage) == 0) {
        pids.push_back(std::atoi(line.c_str()));
      }
    }
    return pids;
  }

  bool Logged(const std::string& stage) const { return !PidsAt(stage).empty(); }

  // Hosts that reached their message window and still run.
  std::vector<int> LiveHosts() const {
    std::vector<int> live;
    for (const int pid : PidsAt("running")) {
      if (IsAlive(pid)) {
        live.push_back(pid);
      }
    }
    return live;
  }

  bool WaitForLiveHosts(std::size_t count, int milliseconds) {
    return WaitFor([&] { return LiveHosts().size() == count; }, milliseconds);
  }

  // A normal close: the host turns SIGTERM into WM_CLOSE with word parameter 0.
  bool CloseHost(int pid, int milliseconds) {
    kill(pid, SIGTERM);
    return WaitFor([&] { return !IsAlive(pid); }, milliseconds);
  }

  void StopEveryHost() {
    std::set<int> pids;
    for (const char* stage : {"running", "start", "updater start"}) {
      for (const int pid : PidsAt(stage)) {
        pids.insert(pid);
      }
    }
    for (const int pid : pids) {
      if (IsAlive(pid) && !CloseHost(pid, 10000)) {
        kill(pid, SIGKILL);
      }
    }
  }

  testing_support::PrivateObjectNamespace space_;
  testing_support::TempFolder folder_;
  std::string tool_ = folder_ / "tool/";
  std::string log_ = folder_ / "host.log";
  std::vector<std::unique_ptr<testing_support::ChildProcess>> children_;
};

}  // namespace upgrade_world
