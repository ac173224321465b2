/*
 * Tests opening archives and the checks on handles. Hand-built archives with single fields of the
 * end record changed must each give a set result code. An end record pushed back from the file's
 * end by comments of many lengths must still be found, and a stub in front of a tool-made archive
 * is skipped. The handle functions and ZipExtractor must reject null, foreign or repeated use.
 * OpenCode writes every case to the same file path in one temporary folder, so each case replaces
 * the last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/windows_skips.h"
#include "support/zip/zip_extractor.h"
#include "zip_test_support.h"

namespace support {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;
using zip_test::BuildArchive;
using zip_test::HandArchiveOptions;
using zip_test::HandEntry;
using zip_test::Put16;
using zip_test::Put32;

// Opens the bytes as an archive file and returns the code; closes what opened.
uint32_t OpenCode(const TempFolder& folder, const std::string& bytes) {
  const std::string path = folder / "archive.zip";
  WriteBytes(path, bytes);
  ArchiveHandle* handle = OpenArchive(path);
  const uint32_t result = GetLastZipResult();
  // The handle is null exactly when the last result is not kZipOk; the check covers both
  // directions.
  EXPECT_EQ(handle == nullptr, result != kZipOk);
  if (handle != nullptr) {
    EXPECT_EQ(CloseArchive(handle), kZipOk);
  }
  return result;
}

HandArchiveOptions WithComment(std::string comment) {
  HandArchiveOptions options;
  options.comment = std::move(comment);
  return options;
}

std::string OneEntryArchive(const HandArchiveOptions& options = {}) {
  return BuildArchive({HandEntry("a.txt", "alpha")}, options);
}

TEST(OpenArchiveTest, MalformedEndRecordsAreRefused) {
  const std::string good = OneEntryArchive();
  // With no comment the end record is the last 22 bytes. From its start, +4 is this disk's number,
  // +6 the directory's start disk, +8 and +10 the entry counts on this disk and in total, +12 the
  // directory size and +16 the directory offset, as BuildArchive writes them.
  const std::size_t end = good.size() - 22;
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"a well-formed archive", good, kZipOk});
  cases.push_back({"an empty file", "", kZipOpenReadError});
  cases.push_back({"three bytes", "PK\x05", kZipOpenReadError});
  // BuildArchive with no entries gives just the 22-byte end record, which opening refuses.
  cases.push_back(
      {"an empty archive: only the end record, at offset 0", BuildArchive({}), kZipOpenReadError});
  cases.push_back({"plain text", std::string(5000, 'x'), kZipOpenReadError});
  {
    // The end record lies 69,000 bytes before the end, outside the searched tail.
    std::string bytes = good + std::string(69000, 'z');
    cases.push_back({"no end record in the last 65,535 bytes", bytes, kZipOpenReadError});
  }
  // Dropping 6 bytes keeps the signature but leaves only 16 of the record's 22 bytes.
  cases.push_back({"an end record cut short", good.substr(0, good.size() - 6), kZipOpenReadError});
  {
    std::string bytes = good;
    Put16(bytes, end + 8, 3);
    Put16(bytes, end + 10, 4);
    cases.push_back({"3 entries on this disk but 4 in total", bytes, kZipNotArchive});
  }
  {
    std::string bytes = good;
    Put16(bytes, end + 4, 1);
    cases.push_back({"this disk is number 1", bytes, kZipNotArchive});
  }
  {
    std::string bytes = good;
    Put16(bytes, end + 6, 1);
    cases.push_back({"the directory starts on disk 1", bytes, kZipNotArchive});
  }
  {
    std::string bytes = good;
    // Moving the directory offset up by one makes offset plus size run one byte into the end
    // record.
    Put32(bytes, end + 16, zip_test::Get32(bytes, end + 16) + 1);
    cases.push_back({"the directory would end after the end record", bytes, kZipNotArchive});
  }
  {
    std::string bytes = good;
    // A directory size this large cannot fit in a file of a few dozen bytes.
    Put32(bytes, end + 12, 0xFFFFFFF0u);
    cases.push_back({"a directory size near 4 GiB", bytes, kZipNotArchive});
  }
  TempFolder folder;
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    EXPECT_EQ(OpenCode(folder, item.bytes), item.expected);
  }
}

TEST(OpenArchiveTest, EndRecordIsFoundAcrossSearchBlocks) {
  // The comment moves the end record away from the file's end, across the 1,024-byte steps of
  // the backwards search and up to the edge of the 65,535 bytes it looks at.
  TempFolder folder;
  // The record starts commentLength + 22 bytes from the end. 1002 gives 1024, so 1001 to 1006 land
  // just before, on and just after one search step. 65513 gives exactly 65535, the largest tail
  // searched.
  for (const std::size_t commentLength :
       {0, 1, 1001, 1002, 1003, 1004, 1005, 1006, 2050, 40000, 65000, 65513}) {
    SCOPED_TRACE(commentLength);
    const std::string bytes = OneEntryArchive(WithComment(std::string(commentLength, 'c')));
    const std::string path = folder / "comment.zip";
    WriteBytes(path, bytes);
    ArchiveHandle* handle = OpenArchive(path);
    ASSERT_NE(handle, nullptr);
    ArchiveEntry entry;
    EXPECT_EQ(GetEntry(handle, 0, entry), kZipOk);
    EXPECT_STREQ(entry.name, "a.txt");
    EXPECT_EQ(CloseArchive(handle), kZipOk);
  }
  // One byte more and the record is out of reach.
  EXPECT_EQ(OpenCode(folder, OneEntryArchive(WithComment(std::string(65514, 'c')))),
            kZipOpenReadError);
}

TEST(OpenArchiveTest, LastSignatureInTheTailWins) {
  // A comment that itself holds an end record with a wrong directory makes the archive
  // unreadable: the record nearest the end is the one taken.
  const std::string inner = OneEntryArchive();
  // This copies the real end record and sets the count on this disk to 3 while the total stays 1,
  // the same mismatch that gives kZipNotArchive above.
  std::string fakeEnd = inner.substr(inner.size() - 22);
  Put16(fakeEnd, 8, 3);
  TempFolder folder;
  // The fake record lies in the comment, so it is nearer the file's end than the real one.
  EXPECT_EQ(OpenCode(folder, OneEntryArchive(WithComment("xx" + fakeEnd))), kZipNotArchive);
}

TEST(OpenArchiveTest, StubInFrontIsSkipped) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  TempFolder folder;
  WriteBytes(folder / "src/payload.txt", "the payload\n");
  zip_test::RunZip(folder / "src", "../plain.zip payload.txt");
  // The tool's stored offsets count from the archive's own start, so after this prefix they fall
  // 1000 bytes short of where the data lies.
  const std::string stub = zip_test::RandomBytes(1000, 7);
  WriteBytes(folder / "stubbed.zip", stub + ReadBytes(folder / "plain.zip"));

  ArchiveHandle* handle = OpenArchive(folder / "stubbed.zip");
  ASSERT_NE(handle, nullptr);
  ArchiveEntry entry;
  ASSERT_EQ(GetEntry(handle, 0, entry), kZipOk);
  EXPECT_STREQ(entry.name, "payload.txt");
  EXPECT_EQ(ExtractEntry(handle, 0, folder / "out.txt"), kZipOk);
  EXPECT_EQ(ReadBytes(folder / "out.txt"), "the payload\n");
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST(OpenArchiveTest, MissingFileIsNoFile) {
  TempFolder folder;
  EXPECT_EQ(OpenArchive(folder / "absent.zip"), nullptr);
  EXPECT_EQ(GetLastZipResult(), kZipNoFile);
  // A path to a folder also gives kZipNoFile, not a separate code.
  EXPECT_EQ(OpenArchive(folder.path()), nullptr) << "a folder is not an archive file";
  EXPECT_EQ(GetLastZipResult(), kZipNoFile);
}

TEST(OpenArchiveTest, HandlesAreChecked) {
  ArchiveEntry entry;
  EXPECT_EQ(GetEntry(nullptr, 0, entry), kZipBadArgument);
  EXPECT_EQ(GetLastZipResult(), kZipBadArgument);
  EXPECT_EQ(ExtractEntry(nullptr, 0, "x"), kZipBadArgument);
  EXPECT_EQ(CloseArchive(nullptr), kZipBadArgument);

  // This handle was never returned by OpenArchive; each call must refuse it rather than use its
  // fields.
  ArchiveHandle foreign{2, nullptr};
  EXPECT_EQ(GetEntry(&foreign, 0, entry), kZipNotArchiveHandle);
  EXPECT_EQ(GetLastZipResult(), kZipNotArchiveHandle);
  EXPECT_EQ(ExtractEntry(&foreign, 0, "x"), kZipNotArchiveHandle);
  EXPECT_EQ(CloseArchive(&foreign), kZipNotArchiveHandle);
}

TEST(OpenArchiveTest, ExtractorOwnsOneArchiveAtATime) {
  TempFolder folder;
  WriteBytes(folder / "a.zip", OneEntryArchive());
  ZipExtractor extractor;
  // Closing with nothing open gives kZipBadArgument, as does GetEntry(-1) until an archive is
  // open.
  EXPECT_EQ(extractor.CloseArchive(), kZipBadArgument) << "nothing open yet";
  ArchiveEntry entry;
  EXPECT_EQ(extractor.GetEntry(-1, entry), kZipBadArgument);
  EXPECT_EQ(extractor.OpenArchive(folder / "missing.zip"), kZipNoFile);
  ASSERT_EQ(extractor.OpenArchive(folder / "a.zip"), kZipOk);
  // The second open fails and sets the last result, but the first archive stays open: GetEntry on
  // the next line still succeeds.
  EXPECT_EQ(extractor.OpenArchive(folder / "a.zip"), kZipAlreadyOpen);
  EXPECT_EQ(GetLastZipResult(), kZipAlreadyOpen);
  ASSERT_EQ(extractor.GetEntry(-1, entry), kZipOk);
  EXPECT_EQ(entry.index, 1);
  // After closing, the extractor accepts a new open.
  EXPECT_EQ(extractor.CloseArchive(), kZipOk);
  EXPECT_EQ(extractor.OpenArchive(folder / "a.zip"), kZipOk) << "open again after closing";
}

}  // namespace
}  // namespace support
