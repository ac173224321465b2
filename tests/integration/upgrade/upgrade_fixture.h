#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/console.h"
#include "support/service_peer.h"
#include "support/temp_folder.h"
#include "upgrade/service_address.h"
#include "upgrade/service_names.h"
#include "upgrade/upgrade_state.h"

namespace upgrade_testing {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// A program folder, and vestra-server serving a folder with a version-service.ini, the pack
// index and the program's module list; the program is pointed at both.
class UpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.started());
    std::filesystem::create_directories(home());
    ASSERT_TRUE(platform::SetEnvironmentValue("VESTRA_HOME", home()));
    ASSERT_TRUE(platform::SetEnvironmentValue(upgrade::kServiceUrlVariable, server_.serviceUrl()));
    WriteBytes(www_ + "PACKHASH", "<AddOnList>\r\n</AddOnList>\r\n");
    WriteBytes(www_ + "tool/ToolUp.key", "<AddOnList>\r\n</AddOnList>\r\n");
    SetSections("", "");
  }

  // The two tools' sections, each followed by its extra lines.
  void SetSections(const std::string& packExtra, const std::string& toolExtra) {
    WriteBytes(www_ + "version-service.ini",
               "[" + std::string(upgrade::kPackToolName) +
                   "]\nServiceKey = " + std::string(upgrade::kPackServiceKey) +
                   "\nModuleListCfgFileURL = {base}PACKHASH\n"
                   "ModuleListCfgFileMD5 = {md5:PACKHASH}\n"
                   "ModuleFileDownBaseURL = {base}clothpacks/\n" +
                   packExtra + "[" + std::string(upgrade::kProgramName) + "]\nServiceKey = " +
                   std::string(upgrade::kProgramServiceKey) + "\n" + toolExtra);
  }

  std::string home() const { return folder_ / "home/"; }
  std::string StateFileText() const { return ReadBytes(home() + "ToolUpgrade.dat"); }

  testing_support::TempFolder folder_;
  std::string www_ = folder_ / "www/";
  testing_support::ServicePeer server_{www_};
};

// A tool section that gives every value of the tool check.
inline std::string FullToolSection() {
  return "ModuleListCfgFileURL = {base}tool/ToolUp.key\n"
         "ModuleListCfgFileMD5 = {md5:tool/ToolUp.key}\n"
         "UpdateExeURL = {base}tool/ToolUpdater.exe\n"
         "UpdateExeMD5 = 0123456789abcdef0123456789abcdef\n"
         "ModuleFileDownBaseURL = {base}tool/\n"
         "UpgradeLogURL = {base}tool/upgrade.txt\n"
         "UpgradeMode = 3\n";
}

}  // namespace upgrade_testing
