/*
 * Tests the profile functions that read and write key=value lines in bracketed sections. The read
 * tests run against kConfig and pin down trimming, quotes, case-blind names, which section counts,
 * the default value and cutting the result to the buffer. The write tests compare whole files byte
 * for byte. They check where lines go, CRLF line ends, that the file is replaced as a whole, and
 * the error codes of refused writes. ScopedSystemCodePage switches the process to GBK for the
 * double-byte test and switches it back afterwards.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "support/temp_folder.h"
#include "support/windows_skips.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The CRLF lines stop at "[ Other ]", and the lines from there on end in LF alone. The profile
// section appears twice, and names and values carry stray blanks.
constexpr std::string_view kConfig =
    "; written by hand\r\n"
    "[profile]\r\n"
    "GamePath = C:\\Game\\tcls\\launcher.exe \r\n"
    "CloseToExit=\r\n"
    "; Hidden=comment\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='one'\r\n"
    "Uneven=\"open\r\n"
    "Empty Quotes=\"\"\r\n"
    "Plain line without equals\r\n"
    "[ Other ]\n"
    "key = other\n"
    "CloseToExit=TRUE\n"
    "[profile]\n"
    "Late=in a second section of the same name\n";

// Why some tests are skipped in the Windows build: there the profile functions are the system's
// own, and under Wine they are Wine's, which differ from Windows' in details that these tests
// pin down for our Linux imitation.
constexpr const char* kProfileFunctionsAreWines =
    "the profile functions are Wine's own there, not Windows' nor ours";
constexpr const char* kWindowsRewritesInPlace =
    "Windows rewrites a profile file in place, and cannot replace a file another handle holds "
    "open";

// Each case is read from the same file with its own buffer size.
TEST(ProfileTest, ReadsValuesWithWindowsSemantics) {
  SKIP_ON_WINDOWS(kProfileFunctionsAreWines);
  struct Case {
    const char* what;
    std::string_view section;
    std::string_view key;
    std::string_view defaultValue;
    std::size_t bufferSize;
    std::string_view expected;
  };
  const std::string longValue(300, 'x');
  // The result holds at most bufferSize-1 bytes: a size of 8 gives the 7 bytes of "C:\Game", and a
  // size of 0 gives an empty string even with a default. Values lose blanks at both ends, but a
  // default loses only its trailing ones. A matching pair of quotes is removed with the blanks
  // inside kept, while a lone quote stays. Only the first section of a name is searched.
  const Case cases[] = {
      {"value trimmed", "profile", "GamePath", "", 260, "C:\\Game\\tcls\\launcher.exe"},
      {"names ignore case", "PROFILE", "gamepath", "", 260, "C:\\Game\\tcls\\launcher.exe"},
      {"blanks around the names", " profile ", " GamePath ", "", 260,
       "C:\\Game\\tcls\\launcher.exe"},
      {"absent key gives the default", "profile", "CloseWidthOutAsking", "dflt", 260, "dflt"},
      {"empty value is not the default", "profile", "CloseToExit", "dflt", 260, ""},
      {"missing section gives the default", "nowhere", "GamePath", "dflt", 260, "dflt"},
      {"other section is not searched", "profile", "key", "dflt", 260, "dflt"},
      {"section of LF lines with blanks in its name", "other", "KEY", "", 260, "other"},
      {"same key in another section", "Other", "CloseToExit", "", 260, "TRUE"},
      {"only the first section of a name counts", "profile", "Late", "dflt", 260, "dflt"},
      {"double quotes stripped", "profile", "Quoted", "", 260, "  spaced  "},
      {"single quotes stripped", "profile", "Single", "", 260, "one"},
      {"unmatched quote kept", "profile", "Uneven", "", 260, "\"open"},
      {"empty quotes", "profile", "Empty Quotes", "dflt", 260, ""},
      {"comment is no key", "profile", "; Hidden", "dflt", 260, "dflt"},
      {"line without equals is no key", "profile", "Plain line without equals", "dflt", 260,
       "dflt"},
      {"value longer than the buffer", "profile", "GamePath", "", 8, "C:\\Game"},
      {"default longer than the buffer", "profile", "absent", "abcdef", 4, "abc"},
      {"default loses trailing blanks", "profile", "absent", " dflt \t ", 260, " dflt"},
      {"buffer of one byte", "profile", "GamePath", "", 1, ""},
      {"buffer of no bytes", "profile", "GamePath", "dflt", 0, ""},
  };
  TempFolder folder;
  const std::string path = folder / "Config.ini";
  // Written once; no case writes to it.
  WriteBytes(path, kConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::ReadProfileString(path, c.section, c.key, c.defaultValue, c.bufferSize),
              c.expected);
  }
}

// This test runs on every platform. "C:\" plus 300 letters is 303 bytes, and a 260-byte buffer
// gets the first 259.
TEST(ProfileTest, LongValueIsCutToBufferSizeLessOne) {
  TempFolder folder;
  const std::string path = folder / "Config.ini";
  const std::string longPath = "C:\\" + std::string(300, 'g');
  WriteBytes(path, "[profile]\r\nGamePath=" + longPath + "\r\n");
  EXPECT_EQ(platform::ReadProfileString(path, "profile", "GamePath", "", 260),
            longPath.substr(0, 259));
}

TEST(ProfileTest, MissingFileReadsAsEmpty) {
  TempFolder folder;
  const std::string path = folder / "absent.ini";
  EXPECT_EQ(platform::ReadProfileString(path, "profile", "GamePath", "dflt", 260), "dflt");
  EXPECT_EQ(platform::ReadProfileInt(path, "profile", "Count", 7), 7);
  // Backslashes leading into folders that do not exist still give the default and no error.
  EXPECT_EQ(platform::ReadProfileString(folder / "no\\such\\folder.ini", "s", "k", "d", 260), "d");
  // A folder cannot be read as a file; it reads as empty too.
  EXPECT_EQ(platform::ReadProfileString(folder.path(), "s", "k", "d", 260), "d");
}

// A matched key keeps its stored spelling and loses the blanks around '='. A new key goes after
// the last line of its section, before a blank line. The whole file is rewritten with CRLF
// endings, and a leading UTF-8 mark is not read as part of the first section name.
TEST(ProfileTest, WritesKeepOtherLinesAndEndLinesWithCrLf) {
  SKIP_ON_WINDOWS(kProfileFunctionsAreWines);
  struct Case {
    const char* what;
    // Kept optional so a missing file and an empty file stay separate cases.
    std::optional<std::string_view> before;  // nullopt: no file yet
    std::string_view section;
    std::string_view key;
    std::string_view value;
    std::string_view after;
  };
  const Case cases[] = {
      {"missing file is created", std::nullopt, "profile", "GamePath", "c:\\game",
       "[profile]\r\nGamePath=c:\\game\r\n"},
      {"empty file", "", "profile", "A", "1", "[profile]\r\nA=1\r\n"},
      {"missing section is appended", "; note\r\n[a]\r\nk=1\r\n", "b", "k", "2",
       "; note\r\n[a]\r\nk=1\r\n[b]\r\nk=2\r\n"},
      {"value replaced in place", "; top\r\n[profile]\r\nA=1\r\nGamePath = old \r\nB=2\r\n",
       "PROFILE", "gamepath", "new", "; top\r\n[profile]\r\nA=1\r\nGamePath=new\r\nB=2\r\n"},
      {"new key ends its section, before the blank line",
       "[profile]\r\nA=1\r\n\r\n[next]\r\nC=3\r\n", "profile", "B", "2",
       "[profile]\r\nA=1\r\nB=2\r\n\r\n[next]\r\nC=3\r\n"},
      {"LF lines become CRLF lines", "[a]\nk=1\n; c\n", "a", "k", "2", "[a]\r\nk=2\r\n; c\r\n"},
      {"last line without line end", "[a]\r\nk=1", "a", "j", "0", "[a]\r\nk=1\r\nj=0\r\n"},
      {"comment with the key's name is kept", "[a]\r\n;k=old\r\n", "a", "k", "new",
       "[a]\r\n;k=old\r\nk=new\r\n"},
      {"empty value", "[a]\r\nk=1\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
      {"UTF-8 mark kept at the head", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "2",
       "\xEF\xBB\xBF[a]\r\nk=2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh folder for each case, so no case sees a file left by another.
    TempFolder folder;
    const std::string path = folder / "Config.ini";
    if (c.before) {
      WriteBytes(path, *c.before);
    }
    ASSERT_TRUE(platform::WriteProfileString(path, c.section, c.key, c.value));
    EXPECT_EQ(ReadBytes(path), c.after);
  }
}

// The third write changes CloseToExit in place: it stays ahead of the key the second write added.
TEST(ProfileTest, WrittenValuesReadBack) {
  TempFolder folder;
  const std::string path = folder / "Config.ini";
  ASSERT_TRUE(platform::WriteProfileString(path, "profile", "CloseToExit", "TRUE"));
  ASSERT_TRUE(platform::WriteProfileString(path, "profile", "CloseWidthOutAsking", "FALSE"));
  ASSERT_TRUE(platform::WriteProfileString(path, "profile", "CloseToExit", "FALSE"));
  EXPECT_EQ(platform::ReadProfileString(path, "profile", "CloseToExit", "", 260), "FALSE");
  EXPECT_EQ(platform::ReadProfileString(path, "profile", "CloseWidthOutAsking", "", 260), "FALSE");
  EXPECT_EQ(ReadBytes(path), "[profile]\r\nCloseToExit=FALSE\r\nCloseWidthOutAsking=FALSE\r\n");
}

// Both reading and writing resolve the path ignoring case; the write changes the existing
// Sub/Config.ini instead of creating a file in the given spelling.
TEST(ProfileTest, WindowsStylePathsReachTheFile) {
  TempFolder folder;
  WriteBytes(folder / "Sub/Config.ini", "[profile]\r\nA=1\r\n");
  // Backslashes and a name that differs in case find the same file.
  const std::string windowsPath = folder.path() + "SUB\\config.INI";
  EXPECT_EQ(platform::ReadProfileString(windowsPath, "profile", "A", "", 260), "1");
  ASSERT_TRUE(platform::WriteProfileString(windowsPath, "profile", "A", "2"));
  EXPECT_EQ(ReadBytes(folder / "Sub/Config.ini"), "[profile]\r\nA=2\r\n");
}

TEST(ProfileTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  SKIP_ON_WINDOWS(kWindowsRewritesInPlace);
  TempFolder folder;
  const std::string path = folder / "ToolUpgrade.dat";
  WriteBytes(path, "[ToolInfo]\r\nOld=1\r\n");
  // A reader that opened the file before the write keeps reading the old file: the new one
  // took its place instead of being written into it.
  platform::FileHandle reader = platform::OpenFile(path, "rb");
  ASSERT_TRUE(reader);
  // The new content goes to another file that then takes the old file's name, so the handle opened
  // above still reads the old bytes.
  ASSERT_TRUE(platform::WriteProfileString(path, "ToolInfo", "New", "2"));
  char seen[64] = {};
  // Reads at most 63 bytes, which is more than the 19 bytes of the old content.
  const std::size_t count = std::fread(seen, 1, sizeof seen - 1, reader.get());
  EXPECT_EQ(std::string(seen, count), "[ToolInfo]\r\nOld=1\r\n");
  EXPECT_EQ(ReadBytes(path), "[ToolInfo]\r\nOld=1\r\nNew=2\r\n");

  // Exactly one entry shows that the file used for the write was not left behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(ProfileTest, WriteFailuresAreReportedAndLoseNothing) {
  TempFolder folder;
  // The folder of the file is not created on the caller's behalf.
  EXPECT_FALSE(platform::WriteProfileString(folder / "missing/Config.ini", "a", "k", "v"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
  EXPECT_TRUE(ReadBytes(folder / "missing/Config.ini").empty());

  // A folder where the file should be.
  WriteBytes(folder / "Config.ini/inside", "x");
  // The write fails and leaves the folder and its file as they were.
  EXPECT_FALSE(platform::WriteProfileString(folder / "Config.ini", "a", "k", "v"));
  EXPECT_EQ(ReadBytes(folder / "Config.ini/inside"), "x");

  // Names that are blank cannot be read back, so they are refused.
  const std::string path = folder / "names.ini";
  WriteBytes(path, "[a]\r\nk=1\r\n");
  // Names are trimmed before use, so a section of one blank counts as empty, just like the empty
  // key after it; only the second call's error code is checked.
  EXPECT_FALSE(platform::WriteProfileString(path, " ", "k", "v"));
  EXPECT_FALSE(platform::WriteProfileString(path, "a", "", "v"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidParameter);
  EXPECT_EQ(ReadBytes(path), "[a]\r\nk=1\r\n");
}

TEST(ProfileTest, ReadsIntegers) {
  SKIP_ON_WINDOWS(kProfileFunctionsAreWines);
  struct Case {
    std::string_view line;
    int expected;
  };
  // Leading blanks and a sign are allowed, and digits are read up to the first other character;
  // quotes are removed first. No digits gives 0, a number that overflows stops at INT_MAX or
  // INT_MIN, and a missing key gives the default, 99.
  const Case cases[] = {
      {"n=12", 12},
      {"n = -7 ", -7},
      {"n=+5", 5},
      {"n=42abc", 42},
      {"n=\"8\"", 8},
      {"n=abc", 0},
      {"n=", 0},
      {"n=99999999999", INT_MAX},
      {"n=-99999999999", INT_MIN},
      {"other=3", 99},
  };
  TempFolder folder;
  const std::string path = folder / "numbers.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The file is rewritten for each case, so only that case's line is in the section.
    WriteBytes(path, "[s]\r\n" + std::string(c.line) + "\r\n");
    // "S" and "N" find the lower-case names only because names are compared ignoring case.
    EXPECT_EQ(platform::ReadProfileInt(path, "S", "N", 99), c.expected);
  }
}

// Switches the process-wide code page for one test.
class ScopedSystemCodePage {
 public:
  // saved_ is filled by its member initializer before this body switches the page, so it holds the
  // earlier code page.
  explicit ScopedSystemCodePage(uint32_t codePage) { platform::SetSystemCodePage(codePage); }
  ~ScopedSystemCodePage() { platform::SetSystemCodePage(saved_); }
  // Copying is deleted so that only one object puts the earlier code page back.
  ScopedSystemCodePage(const ScopedSystemCodePage&) = delete;
  ScopedSystemCodePage& operator=(const ScopedSystemCodePage&) = delete;

 private:
  uint32_t saved_ = platform::GetSystemCodePage();
};

// Names and values in code page 936 whose trail bytes look like ASCII.
TEST(ProfileTest, DoubleByteTextsKeepTheirCharacters) {
  SKIP_ON_WINDOWS(kProfileFunctionsAreWines);
  const ScopedSystemCodePage gbk(platform::kCodePageGbk);
  TempFolder folder;
  const std::string path = folder / "Config.ini";
  // "丂" (0x81 0x41) and "乤" (0x81 0x61) differ only in a trail byte's ASCII case, "]" is the
  // trail byte of 0x81 0x5D, and the value ends in "剑".
  WriteBytes(path,
             "[\x81\x41]\r\nk=upper\r\n[\x81\x61]\r\nk=lower\r\n[\x81\x5D]\r\nk=ab\xBD\xA3\r\n");
  // Case folding applies only to single-byte characters, so the first two sections stay apart; a
  // ']' that is a trail byte does not end the section name.
  EXPECT_EQ(platform::ReadProfileString(path, "\x81\x41", "K", "", 260), "upper");
  EXPECT_EQ(platform::ReadProfileString(path, "\x81\x61", "K", "", 260), "lower");
  EXPECT_EQ(platform::ReadProfileString(path, "\x81\x5D", "k", "", 260), "ab\xBD\xA3");
  // A buffer that ends inside "剑" gets the text before it, never a lone lead byte.
  EXPECT_EQ(platform::ReadProfileString(path, "\x81\x5D", "k", "", 4), "ab");
  EXPECT_EQ(platform::ReadProfileString(path, "\x81\x5D", "k", "", 5), "ab\xBD\xA3");
}

}  // namespace
