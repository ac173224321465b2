/*
 * Integration tests of CToolUpgrade's set-up and version check. MakeController initialises a
 * controller with a fixed window value, the program name and the program's service key. The tests
 * read the fixed-size text fields of its m_block through FieldText. They cover how Init and
 * SetServiceNames fill the block and refuse texts that do not fit, and how CheckVersion takes the
 * tool section's answers and later restores them from the state file. They also check how
 * UpgradeMode is parsed, and that EncryptValue yields the state file's cipher text.
 */
#include <cstring>
#include <memory>

#include "upgrade/pack_check.h"
#include "upgrade/tool_upgrade.h"
#include "upgrade_fixture.h"

namespace {

using upgrade::FieldText;
using upgrade_testing::FullToolSection;
using upgrade_testing::UpgradeTest;

class ToolCheckTest : public UpgradeTest {
 protected:
  std::unique_ptr<upgrade::CToolUpgrade> MakeController() {
    auto controller = std::make_unique<upgrade::CToolUpgrade>();
    // The first argument comes back unchanged in m_hMainWnd.
    controller->Init(0x4a0021, std::string(upgrade::kProgramName),
                     std::string(upgrade::kProgramServiceKey), "vestra.exe", "");
    return controller;
  }
};

// Init appends the tool name to fixed prefixes for both event names and the mapping name. The
// service address comes from the environment variable the fixture set.
TEST_F(ToolCheckTest, ConstructionAndInitFillTheBlock) {
  auto controller = MakeController();
  const upgrade::ToolUpgradeBlock& block = controller->m_block;
  EXPECT_EQ(block.m_upgradeMode, 0);
  EXPECT_EQ(block.m_hMainWnd, 0x4a0021u);
  EXPECT_EQ(FieldText(block.m_serviceUrl), server_.serviceUrl());
  EXPECT_EQ(FieldText(block.m_moduleListName), "ToolUp.key");
  EXPECT_EQ(FieldText(block.m_updaterName), "ToolUpdater.exe");
  EXPECT_EQ(FieldText(block.m_toolName), "Vestra");
  EXPECT_EQ(FieldText(block.m_serviceKey), upgrade::kProgramServiceKey);
  EXPECT_EQ(FieldText(block.m_exeName), "vestra.exe");
  EXPECT_EQ(FieldText(block.m_updaterExitEvent), "__258@@*DD55__NOTE_TO_TOOLUPGRADE_EXIT_Vestra");
  EXPECT_EQ(FieldText(block.m_toolExitEvent), "__5@55DF158__NOTE_TO_TOOL_EXIT_Vestra");
  EXPECT_EQ(controller->m_mappingName, "__2DFASDF11!!_FILEMAPING_NAME_Vestra");
  EXPECT_EQ(controller->m_toolKey, "Vestra");
  EXPECT_TRUE(controller->BlockFits());

  // Empty arguments leave their fields as they were, so only the module list name changes.
  controller->SetServiceNames("", "Modules.key", "");
  EXPECT_EQ(FieldText(block.m_moduleListName), "Modules.key");
  EXPECT_EQ(FieldText(block.m_serviceUrl), server_.serviceUrl());
  EXPECT_EQ(FieldText(block.m_updaterName), "ToolUpdater.exe");
}

// A 259-character list name fits together with its terminator. A 260-character updater name does
// not, so that field is emptied and BlockFits turns false. The memcmp checks only the bytes before
// that field.
TEST_F(ToolCheckTest, TextsTooLongForTheirFieldsBlockTheHandOffAndNeverOverrun) {
  auto controller = MakeController();
  upgrade::ToolUpgradeBlock& block = controller->m_block;
  // Exactly filling a field with its terminator still fits.
  controller->SetServiceNames("", std::string(259, 'n'), "");
  EXPECT_TRUE(controller->BlockFits());
  EXPECT_EQ(FieldText(block.m_moduleListName).size(), 259u);

  const upgrade::ToolUpgradeBlock before = block;
  controller->SetServiceNames("", "", std::string(260, 'u'));
  EXPECT_FALSE(controller->BlockFits());
  EXPECT_EQ(FieldText(block.m_updaterName), "");
  // Nothing around the field changed.
  EXPECT_EQ(std::memcmp(&block, &before, offsetof(upgrade::ToolUpgradeBlock, m_updaterName)), 0);

  // A 300-character tool name is refused the same way, while the key in the next field is still
  // written.
  auto longName = MakeController();
  longName->Init(1, std::string(300, 't'), "key", "vestra.exe", "");
  EXPECT_FALSE(longName->BlockFits());
  EXPECT_EQ(FieldText(longName->m_block.m_toolName), "");
  EXPECT_EQ(FieldText(longName->m_block.m_serviceKey), "key");
}

// A check against FullToolSection sets every value and mode 3, and the state file holds no address
// in plain text. A fresh controller without the service returns 0, but gets every value back from
// the state file.
TEST_F(ToolCheckTest, AnswersAreTakenStoredAndReadBackWithoutTheService) {
  SetSections("", FullToolSection());
  auto controller = MakeController();
  ASSERT_EQ(controller->CheckVersion(), 1);
  const std::string base = server_.base();
  const auto expectValues = [&](const upgrade::CToolUpgrade& checked) {
    EXPECT_EQ(checked.m_moduleListUrl, base + "tool/ToolUp.key");
    EXPECT_EQ(checked.m_moduleListMd5.size(), 32u);
    EXPECT_EQ(checked.m_updaterUrl, base + "tool/ToolUpdater.exe");
    EXPECT_EQ(checked.m_updaterMd5, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(FieldText(checked.m_block.m_moduleBaseUrl), base + "tool/");
    EXPECT_EQ(FieldText(checked.m_block.m_upgradeLogUrl), base + "tool/upgrade.txt");
  };
  expectValues(*controller);
  EXPECT_EQ(controller->m_block.m_upgradeMode, 3);
  EXPECT_EQ(StateFileText().find("127.0.0.1"), std::string::npos);

  server_.Stop();
  auto offline = MakeController();
  EXPECT_EQ(offline->CheckVersion(), 0);
  expectValues(*offline);
  // The mode is not kept.
  EXPECT_EQ(offline->m_block.m_upgradeMode, 0);
  for (const auto& item : offline->LastCheckReport()) {
    EXPECT_TRUE(item.fromStateFile) << item.name;
  }
}

// Each case writes only an UpgradeMode line into the tool section, so CheckVersion still succeeds.
// Only "1" to "4" give their digit; "0", "5", "33", "x", an empty value and a missing line all
// give 0. ParseUpgradeMode is checked on the same text, treating a missing line as empty.
TEST_F(ToolCheckTest, UpgradeModeIsADigitFrom1To4) {
  const struct {
    const char* value;  // nullptr: the reply has no "UpgradeMode"
    int mode;
  } cases[] = {
      {"0", 0}, {"3", 3}, {"5", 0}, {"x", 0}, {nullptr, 0}, {"1", 1}, {"4", 4}, {"33", 0}, {"", 0},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.value == nullptr ? "missing" : item.value);
    SetSections("", item.value == nullptr ? "" : "UpgradeMode = " + std::string(item.value) + "\n");
    auto controller = MakeController();
    ASSERT_EQ(controller->CheckVersion(), 1);
    EXPECT_EQ(controller->m_block.m_upgradeMode, item.mode);
    EXPECT_EQ(controller->ParseUpgradeMode(item.value == nullptr ? "" : item.value), item.mode);
  }
}

// The pack check leaves its clothpacks/ base in the shared key. The tool section then gives no
// UpdateExeURL, so m_updaterUrl comes from that key while the list address comes from the reply.
TEST_F(ToolCheckTest, MissingUpdaterAddressIsReadFromTheSharedKey) {
  // The pack check writes its pack base under the key the tool check keeps its updater address in.
  ASSERT_EQ(upgrade::CheckPackVersion(), 1);
  SetSections("", "code = 100\nModuleListCfgFileURL = {base}tool/ToolUp.key\n");
  auto controller = MakeController();
  ASSERT_EQ(controller->CheckVersion(), 1);
  EXPECT_EQ(controller->m_updaterUrl, server_.base() + "clothpacks/");
  EXPECT_EQ(controller->m_moduleListUrl, server_.base() + "tool/ToolUp.key");
}

// EncryptValue with kStateKey gives the same hex text that WriteStateValue stores after "Probe=",
// and ReadStateValue deciphers it back.
TEST_F(ToolCheckTest, EncryptValueIsTheStateFileCipher) {
  auto controller = MakeController();
  const std::string hex = controller->EncryptValue("http://x/", std::string(upgrade::kStateKey));
  upgrade::WriteStateValue("Probe", "http://x/");
  EXPECT_NE(StateFileText().find("Probe=" + hex), std::string::npos);
  EXPECT_EQ(upgrade::ReadStateValue("Probe"), "http://x/");
}

}  // namespace
