/*
 * Tests reading and writing settings in an INI-style file at the path held by g_strConfigPath, and
 * HostConfigPathFor, which picks the config path for a program folder. The fixture points the
 * global at a fresh temporary folder for each test and restores it afterwards. Cases cover a
 * missing file, absent and empty keys, the cut of long values, the exact-text rule for flags,
 * writes that create the file and section, a failed write, and separators inside double-byte text.
 */
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "support/temp_folder.h"

namespace settings {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is process-wide state, so it is saved here and put back in TearDown.
    savedConfigPath_ = g_strConfigPath;
    g_strConfigPath = folder_ / "Config.ini";
  }
  void TearDown() override { g_strConfigPath = savedConfigPath_; }

  void WriteConfig(const std::string& lines) { WriteBytes(g_strConfigPath, lines); }

  TempFolder folder_;
  std::string savedConfigPath_;
};

TEST_F(AppSettingsTest, MissingFileReadsEveryKeyAsAbsent) {
  EXPECT_EQ(AppSettings::ReadSetting("GamePath", "fallback"), "fallback");
  EXPECT_FALSE(AppSettings::IsSettingTrue("CloseToExit"));
}

TEST_F(AppSettingsTest, DefaultAppliesOnlyToAnAbsentKey) {
  // Only the profile section counts. GamePath there is present but empty, so its default is not
  // used. CloseWidthOutAsking sits in another section and reads as absent. Key names match
  // regardless of case.
  WriteConfig("[profile]\r\nGamePath=\r\nCloseToExit=TRUE\r\n[other]\r\nCloseWidthOutAsking=x\r\n");
  EXPECT_EQ(AppSettings::ReadSetting("GamePath", "/from/registry"), "");
  EXPECT_EQ(AppSettings::ReadSetting("CloseWidthOutAsking", "absent"), "absent");
  EXPECT_EQ(AppSettings::ReadSetting("closetoexit", ""), "TRUE");
}

// The path has 7 + 300 + 18 = 325 characters, and the read keeps the first 259.
TEST_F(AppSettingsTest, LongValueIsCutTo259Characters) {
  const std::string longPath = "/games/" + std::string(300, 'a') + "/tcls/launcher.exe";
  WriteConfig("[profile]\r\nGamePath=" + longPath + "\r\n");
  const std::string read = AppSettings::ReadSetting("GamePath", "");
  EXPECT_EQ(read.size(), 259u);
  EXPECT_EQ(read, longPath.substr(0, 259));
}

// Each case is written and then read back through the same file; only the exact text TRUE counts
// as set.
TEST_F(AppSettingsTest, OnlyExactUpperCaseTrueCountsAsSet) {
  const struct {
    const char* value;
    bool set;
  } cases[] = {{"TRUE", true}, {"true", false},  {"True", false}, {"FALSE", false},
               {"", false},    {"TRUE1", false}, {"1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    AppSettings::WriteSetting("CloseToExit", c.value);
    EXPECT_EQ(AppSettings::IsSettingTrue("CloseToExit"), c.set);
  }
}

TEST_F(AppSettingsTest, WriteCreatesFileAndSectionAndKeepsOtherLines) {
  AppSettings::WriteSetting("GamePath", "/games/bns/tcls/launcher.exe");
  AppSettings::WriteSetting("CloseWidthOutAsking", "FALSE");
  AppSettings::WriteSetting("GamePath", "/other/tcls/launcher.exe");
  EXPECT_EQ(AppSettings::ReadSetting("GamePath", ""), "/other/tcls/launcher.exe");
  EXPECT_EQ(AppSettings::ReadSetting("CloseWidthOutAsking", ""), "FALSE");
  EXPECT_NE(ReadBytes(g_strConfigPath).find("[profile]"), std::string::npos);
}

TEST_F(AppSettingsTest, FailedWriteKeepsTheOldValue) {
  // The folder does not exist, so the write creates no file and the read sees an absent key,
  // returning its default.
  g_strConfigPath = folder_ / "missing-folder/Config.ini";
  AppSettings::WriteSetting("GamePath", "/new");
  EXPECT_EQ(AppSettings::ReadSetting("GamePath", "old"), "old");
}

// Only a last folder name that is exactly the special name, in lower case, moves the config to the
// parent. Another case, a longer name, the name higher up, or the root keeps Config.ini in the
// program folder. Both slash kinds count as separators, and a bare relative folder leaves an empty
// parent.
TEST(HostConfigPathTest, ParentConfigOnlyForAFolderNamedExactlyVestra) {
  const struct {
    const char* programFolder;
    const char* expected;
  } cases[] = {
      {"/tools/box/vestra/", "/tools/box/Config.ini"},
      {"D:\\Tools\\Box\\vestra\\", "D:\\Tools\\Box\\Config.ini"},
      {"/tools/box/Vestra/", "/tools/box/Vestra/Config.ini"},
      {"/tools/box/myvestra/", "/tools/box/myvestra/Config.ini"},
      {"/tools/vestra/box/", "/tools/vestra/box/Config.ini"},
      {"vestra/", "Config.ini"},
      {"/", "/Config.ini"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.programFolder);
    EXPECT_EQ(HostConfigPathFor(c.programFolder), c.expected);
  }
}

TEST(HostConfigPathTest, TrailByteBeforeTheNameIsNotASeparator) {
  if (!platform::IsCodePageSupported(platform::kCodePageGbk)) {
    GTEST_SKIP() << "code page 936 is not available";
  }
  const uint32_t saved = platform::GetSystemCodePage();
  // Switching the system code page makes the function scan the path as double-byte text; the saved
  // page is put back at the end.
  platform::SetSystemCodePage(platform::kCodePageGbk);
  // "\x81v" is one double-byte character, so the last name is "\x81vestra", not "vestra"; and
  // "\x81\\" is one character whose second byte only looks like a separator.
  const std::string trailV = "/tools/\x81vestra/";
  const std::string trailSeparator = "C:\\box\x81\\vestra\\";
  EXPECT_EQ(HostConfigPathFor(trailV), trailV + "Config.ini");
  EXPECT_EQ(HostConfigPathFor(trailSeparator), trailSeparator + "Config.ini");
  // Here the double-byte character is a whole folder name and the last name is the special one, so
  // the config moves to the parent.
  EXPECT_EQ(HostConfigPathFor("C:\\\x81\x40\\vestra\\"), "C:\\\x81\x40\\Config.ini");
  platform::SetSystemCodePage(saved);
}

}  // namespace
}  // namespace settings
