/*
 * Integration tests of CheckPackVersion. It asks the service for the pack section, fills the three
 * settings members with the list digest, list address and download base, and stores them
 * enciphered in the state file ToolUpgrade.dat. When the service cannot answer, it reads the
 * stored values back instead, and the report items mark that they came from the state file.
 * ExpectMembers checks all three members at once, and PackMd5 gives the digest the service
 * announces.
 */
#include "upgrade/pack_check.h"

#include <chrono>
#include <memory>

#include "settings/process_values.h"
#include "support/crypto/file_md5.h"
#include "upgrade/tool_upgrade.h"
#include "upgrade_fixture.h"

namespace {

using upgrade_testing::UpgradeTest;

class PackCheckTest : public UpgradeTest {
 protected:
  void ExpectMembers(const std::string& md5, const std::string& url, const std::string& base) {
    EXPECT_EQ(settings::m_strModuleListCfgFileMD5, md5);
    EXPECT_EQ(settings::m_strModuleListCfgFileURL, url);
    EXPECT_EQ(settings::m_strModuleFileDownBaseURL, base);
  }
  std::string PackMd5() const { return support::FileMd5(www_ + "PACKHASH"); }
};

// The first call fills the members from the service and reports three items, none of them from the
// state file. The state file holds the [ToolInfo] section but no address, file name or digest in
// plain text.
TEST_F(PackCheckTest, AnswersAreTakenStoredEncipheredAndReadBackWithoutTheService) {
  upgrade::CheckReport report;
  EXPECT_EQ(upgrade::CheckPackVersion(&report), 1);
  const std::string base = server_.base();
  ExpectMembers(PackMd5(), base + "PACKHASH", base + "clothpacks/");
  ASSERT_EQ(report.size(), 3u);
  for (const auto& item : report) {
    EXPECT_FALSE(item.fromStateFile) << item.name;
  }
  // The file keeps no address or digest in plain text.
  const std::string stored = StateFileText();
  EXPECT_NE(stored.find("[ToolInfo]"), std::string::npos);
  EXPECT_EQ(stored.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(stored.find("PACKHASH"), std::string::npos);
  EXPECT_EQ(stored.find(PackMd5()), std::string::npos);

  server_.Stop();
  // Cleared so that the second call must restore the URL from the state file rather than keep it.
  settings::m_strModuleListCfgFileURL.clear();
  EXPECT_EQ(upgrade::CheckPackVersion(&report), 0);
  ExpectMembers(PackMd5(), base + "PACKHASH", base + "clothpacks/");
  for (const auto& item : report) {
    EXPECT_TRUE(item.fromStateFile) << item.name;
  }
}

TEST_F(PackCheckTest, StalledServiceEndsTheCheckAndTheStoredValuesStandIn) {
  // Stores the values first; then the service stalls for 100 s, and the check must end in under 30
  // s with the stored values in place.
  ASSERT_EQ(upgrade::CheckPackVersion(), 1);
  const std::string base = server_.base();
  SetSections("Fault = stall\nStallSeconds = 100\n", "");
  const auto start = std::chrono::steady_clock::now();
  upgrade::CheckReport report;
  EXPECT_EQ(upgrade::CheckPackVersion(&report), 0);
  // The start-up waits out the stall limit, not the stalled service.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ExpectMembers(PackMd5(), base + "PACKHASH", base + "clothpacks/");
  EXPECT_TRUE(report[1].fromStateFile);
}

// With no service and no state file, even a value set beforehand is cleared.
TEST_F(PackCheckTest, NoServiceAndNoStateFileLeaveTheMembersEmpty) {
  settings::m_strModuleListCfgFileMD5 = "old";
  server_.Stop();
  EXPECT_EQ(upgrade::CheckPackVersion(), 0);
  ExpectMembers("", "", "");
}

// A reply with code 101 fails the check and leaves the members empty, although it carries all
// three values.
TEST_F(PackCheckTest, OtherCodeThan100IsAFailureEvenWithValues) {
  SetSections("code = 101\n", "");
  EXPECT_EQ(upgrade::CheckPackVersion(), 0);
  ExpectMembers("", "", "");
}

// Runs the pack check, then the tool check, which overwrites the shared list-address key with
// tool/ToolUp.key. A later failed pack check must still restore the pack's own three values, not
// the tool's.
TEST_F(PackCheckTest, AFailedPackCheckAfterTheToolCheckKeepsThePackValues) {
  SetSections("", upgrade_testing::FullToolSection());
  ASSERT_EQ(upgrade::CheckPackVersion(), 1);
  const std::string base = server_.base();
  // The tool check writes the same three shared keys with the program's own addresses.
  const auto controller = std::make_unique<upgrade::CToolUpgrade>();
  controller->Init(0, std::string(upgrade::kProgramName), std::string(upgrade::kProgramServiceKey),
                   "vestra", "");
  ASSERT_EQ(controller->CheckVersion(), 1);
  EXPECT_EQ(upgrade::ReadStateValue(upgrade::kListUrlKey), base + "tool/ToolUp.key");

  server_.Stop();
  EXPECT_EQ(upgrade::CheckPackVersion(), 0);
  ExpectMembers(PackMd5(), base + "PACKHASH", base + "clothpacks/");
}

}  // namespace
