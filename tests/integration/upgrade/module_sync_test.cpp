/*
 * Integration tests of CToolUpgrade's module-list handling: deciding which listed modules differ
 * from the local files, fetching the list when its announced digest changes, and downloading
 * single files. The UpgradeTest fixture provides the program folder and a running service peer,
 * and SetUp here initialises the controller before every test. WriteList builds the local
 * ToolUp.key. CollectChangedModules compares each listed file with the file under home(), and for
 * unpacked archives with the digest recorded in the fmkey profile.
 */
#include <array>
#include <memory>
#include <vector>

#include "platform/profile.h"
#include "support/crypto/file_md5.h"
#include "upgrade/tool_upgrade.h"
#include "upgrade_fixture.h"

namespace {

using upgrade::FieldText;
using upgrade_testing::ReadBytes;
using upgrade_testing::UpgradeTest;
using upgrade_testing::WriteBytes;

// ASCII-only upper-casing, used to show that digests are compared without regard to case.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class ModuleSyncTest : public UpgradeTest {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    // Done in SetUp so every test works on a controller that has already been initialised with the
    // program's service key.
    controller_->Init(0, "Vestra", std::string(upgrade::kProgramServiceKey), "vestra", "");
  }

  // A module list with one entry per line of (FileNAME, md5, Folder, IsUnzip).
  void WriteList(const std::vector<std::array<std::string, 4>>& entries) {
    // Fields are pasted in without XML escaping, so the names and digests given here must not
    // contain quotes.
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n";
    for (const auto& [name, md5, folder, unzip] : entries) {
      list += "  <P FileNAME=\"" + name + "\" md5=\"" + md5 + "\" Folder=\"" + folder +
              "\" IsUnzip=\"" + unzip + "\" />\r\n";
    }
    // Written where CollectChangedModules and SyncModuleList look for the list: ToolUp.key in the
    // program folder.
    WriteBytes(home() + "ToolUp.key", list + "</AddOnList>\r\n");
  }

  std::unique_ptr<upgrade::CToolUpgrade> controller_ = std::make_unique<upgrade::CToolUpgrade>();
};

TEST_F(ModuleSyncTest, ChangedModulesAreListedInListOrder) {
  WriteBytes(home() + "vestra.bin", "current program");
  WriteBytes(home() + "lang/zh.dat", "old strings");
  WriteBytes(home() + "skin/skin.zip", "installed skin archive");
  WriteBytes(home() + "skin/other.zip", "another archive");
  const std::string programMd5 = support::FileMd5(home() + "vestra.bin");
  const std::string skinMd5 = "00112233445566778899aabbccddeeff";
  platform::WriteProfileString(home() + "fmkey", "value", "skin/skin.zip", skinMd5);
  WriteList({
      {"vestra.bin", programMd5, "", "0"},             // unchanged
      {"zh.dat", std::string(32, 'a'), "lang/", "0"},  // changed file
      {"skin.zip", Upper(skinMd5), "skin/", "1"},      // unpacked, same digest in fmkey
      {"other.zip", support::FileMd5(home() + "skin/other.zip"), "skin/", "1"},  // no fmkey entry
      {"gone.bin", std::string(32, 'b'), "", "0"},                               // missing locally
      {"shout.bin", Upper(programMd5), "", "0"},  // missing: digest is empty
  });
  // Written after the list but before the check, with vestra.bin's content, so its upper-case
  // digest matches and it is not reported.
  WriteBytes(home() + "shout.bin", "current program");
  // Returns 1 when at least one module is listed; for example "lang/" and "zh.dat" are joined into
  // "lang/zh.dat".
  EXPECT_EQ(controller_->CollectChangedModules(), 1);
  EXPECT_EQ(FieldText(controller_->m_block.m_changedModules),
            "lang/zh.dat|0|skin/other.zip|1|gone.bin|0");
}

// An upper-case file digest matches, and a fmkey record of 32 'c' matches a listed 32 'C'. Nothing
// is listed, so the result is 0.
TEST_F(ModuleSyncTest, UpperCaseDigestsOfCurrentFilesCountAsUnchanged) {
  WriteBytes(home() + "vestra.bin", "current program");
  WriteBytes(home() + "skin/skin.zip", "installed skin archive");
  platform::WriteProfileString(home() + "fmkey", "value", "skin/skin.zip", std::string(32, 'c'));
  WriteList({
      {"vestra.bin", Upper(support::FileMd5(home() + "vestra.bin")), "", "0"},
      {"skin.zip", std::string(32, 'C'), "skin/", "1"},
  });
  EXPECT_EQ(controller_->CollectChangedModules(), 0);
  EXPECT_EQ(FieldText(controller_->m_block.m_changedModules), "");
}

// First with no list file, then with a folder in its place. Both calls return 0 and leave the
// changed-module field empty.
TEST_F(ModuleSyncTest, MissingOrUnreadableListChangesNothing) {
  EXPECT_EQ(controller_->CollectChangedModules(), 0);
  // A folder where the list should be cannot be loaded.
  WriteBytes(home() + "ToolUp.key/inside", "x");
  EXPECT_EQ(controller_->CollectChangedModules(), 0);
  EXPECT_EQ(FieldText(controller_->m_block.m_changedModules), "");
}

// SyncModuleList downloads from m_moduleListUrl only when the local list's digest differs from
// m_moduleListMd5, ignoring case. It returns 1 for a fetch and 0 otherwise.
TEST_F(ModuleSyncTest, ListIsFetchedOnlyWhenItsDigestDiffers) {
  WriteBytes(www_ + "tool/ToolUp.key", "<AddOnList>\r\n<P FileNAME=\"a\" />\r\n</AddOnList>\r\n");
  controller_->m_moduleListUrl = server_.base() + "tool/ToolUp.key";
  controller_->m_moduleListMd5 = support::FileMd5(www_ + "tool/ToolUp.key");

  // Missing: fetched.
  EXPECT_EQ(controller_->SyncModuleList(), 1);
  EXPECT_EQ(ReadBytes(home() + "ToolUp.key"), ReadBytes(www_ + "tool/ToolUp.key"));

  // Current, announced in upper case: left alone.
  controller_->m_moduleListMd5 = Upper(controller_->m_moduleListMd5);
  // The server's copy changes but the announced digest still matches the local file, so the local
  // copy staying different proves nothing was downloaded.
  WriteBytes(www_ + "tool/ToolUp.key", "<AddOnList>\r\n</AddOnList>\r\n");
  EXPECT_EQ(controller_->SyncModuleList(), 0);
  EXPECT_NE(ReadBytes(home() + "ToolUp.key"), ReadBytes(www_ + "tool/ToolUp.key"));

  // Different: fetched again.
  controller_->m_moduleListMd5 = support::FileMd5(www_ + "tool/ToolUp.key");
  EXPECT_EQ(controller_->SyncModuleList(), 1);
  EXPECT_EQ(ReadBytes(home() + "ToolUp.key"), ReadBytes(www_ + "tool/ToolUp.key"));
}

// DownloadFile creates the missing deep/er/ folders and returns 1 on success. It returns 0 for a
// remote file that does not exist and for an empty URL.
TEST_F(ModuleSyncTest, DownloadFileMakesTheFoldersAndReportsFailure) {
  WriteBytes(www_ + "tool/upgrade.txt", "log");
  EXPECT_EQ(controller_->DownloadFile(server_.base() + "tool/upgrade.txt",
                                      home() + "deep/er/upgrade.txt"),
            1);
  EXPECT_EQ(ReadBytes(home() + "deep/er/upgrade.txt"), "log");
  EXPECT_EQ(controller_->DownloadFile(server_.base() + "tool/missing.txt", home() + "m.txt"), 0);
  EXPECT_EQ(controller_->DownloadFile("", home() + "m.txt"), 0);
}

}  // namespace
