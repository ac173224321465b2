/*
 * Tests GetEntry and the CentralDirectory walk behind it: the count form with index -1, index
 * checks, seeking forwards and backwards, refusal of an unsupported method, agreement between
 * local header and directory record, broken directory records, mapping of external attributes,
 * extended timestamps in the local extra field, and the cut of long names. Most archives are built
 * by hand with BuildArchive and opened through OpenedArchive, which writes them to one fixed path
 * and closes the handle when it goes out of scope. Tool-made archives are used where a test needs
 * them and are skipped on Windows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_time.h"
#include "platform/files.h"
#include "support/temp_folder.h"
#include "support/windows_skips.h"
#include "support/zip/central_directory.h"
#include "support/zip/zip_extractor.h"
#include "zip_test_support.h"

namespace support {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;
using zip_test::BuildArchive;
using zip_test::HandEntry;

// The fixture's DOS date and time as a FileTime; all three entry times fall back to it when no
// extended timestamp replaces them.
platform::FileTime DosTime1999() {
  platform::FileTime time = 0;
  EXPECT_TRUE(
      platform::DosDateTimeToFileTime(zip_test::kDosDate1999, zip_test::kDosTime235958, time));
  return time;
}

// An archive written to a temporary file and opened; closed when the object goes.
class OpenedArchive {
 public:
  // Every object writes to the same archive.zip, so one made in a loop must be destroyed, closing
  // its handle, before the next overwrites the file; a failed open is only an EXPECT and leaves
  // handle() null.
  OpenedArchive(const TempFolder& folder, const std::string& bytes)
      : path_(folder / "archive.zip") {
    WriteBytes(path_, bytes);
    handle_ = OpenArchive(path_);
    EXPECT_NE(handle_, nullptr) << "open failed with " << GetLastZipResult();
  }
  ~OpenedArchive() {
    if (handle_ != nullptr) {
      CloseArchive(handle_);
    }
  }
  // Copying is deleted so the handle is closed only once.
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  ArchiveHandle* handle() const { return handle_; }

 private:
  std::string path_;
  ArchiveHandle* handle_ = nullptr;
};

TEST(GetEntryTest, CountFormGivesNumberOfEntries) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  TempFolder folder;
  for (int i = 0; i < 7; ++i) {
    WriteBytes(folder / ("src/file" + std::to_string(i) + ".txt"),
               zip_test::CompressibleText(500, i + 1));
  }
  zip_test::RunZip(
      folder / "src",
      "../seven.zip file0.txt file1.txt file2.txt file3.txt file4.txt file5.txt file6.txt");
  ArchiveHandle* handle = OpenArchive(folder / "seven.zip");
  ASSERT_NE(handle, nullptr);

  ArchiveEntry entry;
  // The fields get stale values first, so the count form is seen to clear them.
  std::strcpy(entry.name, "stale");
  entry.attributes = 0x20;
  entry.uncompressedSize = 99;
  ASSERT_EQ(GetEntry(handle, -1, entry), kZipOk);
  // index carries the count, 7, while the name, attributes, modification time and size come back
  // empty.
  EXPECT_EQ(entry.index, 7);
  EXPECT_STREQ(entry.name, "");
  EXPECT_EQ(entry.attributes, 0u);
  EXPECT_EQ(entry.modificationTime, 0u);
  EXPECT_EQ(entry.uncompressedSize, 0u);

  // Valid indexes run from 0 to count - 1; -2, the count itself and 1000 are refused, and the
  // refusal is kept as the last result.
  for (const int index : {-2, 7, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(GetEntry(handle, index, entry), kZipBadArgument);
    EXPECT_EQ(GetLastZipResult(), kZipBadArgument);
  }
  // Forwards, backwards and the same index again all describe the right entry.
  for (const int index : {0, 1, 6, 6, 2, 0, 5}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(GetEntry(handle, index, entry), kZipOk);
    EXPECT_EQ(entry.index, index);
    EXPECT_EQ(std::string(entry.name), "file" + std::to_string(index) + ".txt");
    EXPECT_EQ(entry.uncompressedSize, 500u);
    EXPECT_LT(entry.compressedSize, 500u) << "the tool deflated it";
    // Tool-made files with a writable Unix mode map to the normal attribute alone.
    EXPECT_EQ(entry.attributes, platform::kAttributeNormal);
  }
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST(GetEntryTest, UnsupportedMethodFailsDescriptionAndExtraction) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  TempFolder folder;
  WriteBytes(folder / "src/packed.txt", zip_test::CompressibleText(20000));
  // -Z bzip2 makes the tool use method 12, which the check on offset 10 of the central record
  // confirms.
  zip_test::RunZip(folder / "src", "-Z bzip2 ../bzip2.zip packed.txt");
  const std::string bytes = ReadBytes(folder / "bzip2.zip");
  const auto layout = zip_test::ReadLayout(bytes);
  ASSERT_EQ(zip_test::Get16(bytes, layout.centralRecords[0] + 10), 12) << "not a bzip2 entry";

  ArchiveHandle* handle = OpenArchive(folder / "bzip2.zip");
  ASSERT_NE(handle, nullptr);
  ArchiveEntry entry;
  // Describing an entry with that method fails as a header mismatch, and extraction fails as a
  // write failure without leaving an empty target.
  EXPECT_EQ(GetEntry(handle, 0, entry), kZipHeaderMismatch);
  EXPECT_EQ(ExtractEntry(handle, 0, folder / "packed.txt"), kZipWriteFailed);
  EXPECT_EQ(GetLastZipResult(), kZipWriteFailed);
  EXPECT_FALSE(platform::PathExists(folder / "packed.txt")) << "no empty file is left";
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST(GetEntryTest, LocalHeaderMustAgreeWithDirectory) {
  // The first local header starts the file, so the case offsets are absolute: 0 signature, 8
  // method, 14 CRC, 18 and 22 the sizes, 26 name length, 28 extra length.
  const std::string good = BuildArchive(
      {HandEntry("x.bin", zip_test::RandomBytes(300), 8), HandEntry("next.txt", "next")});
  struct Case {
    const char* what;
    std::size_t offset;  // in the first local header
    uint32_t value;
    int width;
    uint32_t expected;
  };
  // The untouched case writes back the signature already there; method 0 is set against the
  // directory's 8, and a name length of 4 against the 5 of x.bin; an extra length of 60000 runs
  // past the end of the file and gets its own result instead of a mismatch.
  const Case cases[] = {
      {"untouched", 0, 0x04034b50, 4, kZipOk},
      {"wrong signature", 0, 0x04034b51, 4, kZipHeaderMismatch},
      {"another method", 8, 0, 2, kZipHeaderMismatch},
      {"another CRC", 14, 0x12345678, 4, kZipHeaderMismatch},
      {"another compressed size", 18, 1, 4, kZipHeaderMismatch},
      {"another uncompressed size", 22, 1, 4, kZipHeaderMismatch},
      {"another name length", 26, 4, 2, kZipHeaderMismatch},
      {"an extra field past the end of the file", 28, 60000, 2, kZipExtraUnreadable},
  };
  TempFolder folder;
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    std::string bytes = good;
    if (item.width == 2) {
      zip_test::Put16(bytes, item.offset, static_cast<uint16_t>(item.value));
    } else {
      zip_test::Put32(bytes, item.offset, item.value);
    }
    OpenedArchive archive(folder, bytes);
    ArchiveEntry entry;
    // The failure is both returned and kept as the last result.
    EXPECT_EQ(GetEntry(archive.handle(), 0, entry), item.expected);
    EXPECT_EQ(GetLastZipResult(), item.expected);
    // The neighbour is unaffected.
    EXPECT_EQ(GetEntry(archive.handle(), 1, entry), kZipOk);
    EXPECT_STREQ(entry.name, "next.txt");
  }
}

TEST(GetEntryTest, BadDirectoryRecordIsNotAnArchive) {
  std::string bytes =
      BuildArchive({HandEntry("one", "1"), HandEntry("two", "2"), HandEntry("three", "3")});
  const auto layout = zip_test::ReadLayout(bytes);
  // Only the signature of the third central record is broken; opening still succeeds, so records
  // are checked when the walk reaches them.
  zip_test::Put32(bytes, layout.centralRecords[2], 0x02014b99);
  TempFolder folder;
  OpenedArchive archive(folder, bytes);
  ArchiveEntry entry;
  EXPECT_EQ(GetEntry(archive.handle(), 1, entry), kZipOk);
  EXPECT_EQ(GetEntry(archive.handle(), 2, entry), kZipNotArchive);
  EXPECT_EQ(GetEntry(archive.handle(), 0, entry), kZipOk) << "walking again from the start";
  EXPECT_STREQ(entry.name, "one");
}

TEST(GetEntryTest, EntriesBeyondABrokenRecordDoNotWalkFromTheStartAgain) {
  // Every entry of an archive whose directory breaks half-way is asked for, as a caller that
  // lists an archive does. Walking from record 0 for each entry beyond the break would read
  // about count * count / 4 records.
  constexpr int kCount = 400;
  // With 400 entries broken at 200, restarting from record 0 for each of the 200 later entries
  // would read about 200 * 200 = 40000 records, far above the bound of 1200 checked below.
  constexpr int kBroken = kCount / 2;
  std::vector<HandEntry> entries;
  for (int i = 0; i < kCount; ++i) {
    entries.emplace_back("e" + std::to_string(i), "x");
  }
  std::string bytes = BuildArchive(entries);
  zip_test::Put32(bytes, zip_test::ReadLayout(bytes).centralRecords[kBroken], 0x02014b99);
  TempFolder folder;
  WriteBytes(folder / "broken.zip", bytes);
  CentralDirectory directory;
  ASSERT_EQ(directory.Open(folder / "broken.zip"), kZipOk);
  ASSERT_EQ(directory.entryCount(), uint32_t{kCount});
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    // Every index past the break fails in the same way, and each earlier one describes its own
    // name.
    ASSERT_EQ(directory.GoToEntry(static_cast<uint32_t>(i)), i < kBroken ? kZipOk : kZipNotArchive);
    if (i < kBroken) {
      EXPECT_EQ(directory.current().name, "e" + std::to_string(i));
    }
  }
  EXPECT_LE(directory.recordsRead(), uint64_t{3 * kCount});
  // The entries before the break are still found, from the start or from where the walk stands.
  ASSERT_EQ(directory.GoToEntry(3), kZipOk);
  EXPECT_EQ(directory.current().name, "e3");
  ASSERT_EQ(directory.GoToEntry(kBroken - 1), kZipOk);
  EXPECT_EQ(directory.current().name, "e" + std::to_string(kBroken - 1));
}

TEST(GetEntryTest, ExternalAttributesMapToWindowsAttributes) {
  struct Case {
    const char* what;
    uint32_t external;
    uint32_t expected;
  };
  // The upper 16 bits hold a Unix mode and the lower ones DOS attributes. Every case with zero
  // upper bits comes out with 0x80 and 0x01 added to its own bits, so 0x06 gives 0x87; a Unix mode
  // without owner write, or the DOS read-only bit beside a writable mode, adds 0x01; a folder mode
  // gives 0x90 with or without the DOS folder bit.
  const Case cases[] = {
      {"Unix -rw-r--r--", 0x81A40000, 0x80},
      {"Unix -r--r--r--", 0x81240000, 0x81},
      {"Unix folder drwxr-xr-x", 0x41ED0010, 0x90},
      {"Unix folder without the DOS bit", 0x41ED0000, 0x90},
      {"Windows archive bit", 0x20, 0xA1},
      {"Windows read-only", 0x01, 0x81},
      {"Windows hidden and system", 0x06, 0x87},
      {"Windows folder", 0x10, 0x91},
      {"Unix writable but flagged read-only", 0x81A40001, 0x81},
  };
  std::vector<HandEntry> entries;
  for (const Case& item : cases) {
    // Each case description doubles as its entry's name, and every entry is empty.
    entries.emplace_back(item.what, "");
    entries.back().externalAttributes = item.external;
  }
  TempFolder folder;
  OpenedArchive archive(folder, BuildArchive(entries));
  for (int index = 0; index < static_cast<int>(std::size(cases)); ++index) {
    SCOPED_TRACE(cases[index].what);
    ArchiveEntry entry;
    ASSERT_EQ(GetEntry(archive.handle(), index, entry), kZipOk);
    EXPECT_EQ(entry.attributes, cases[index].expected);
  }
}

TEST(GetEntryTest, ExtendedTimestampReplacesDosTimes) {
  const platform::FileTime dos = DosTime1999();
  const int32_t modified = 981173106;   // 2001-02-03 04:05:06 UTC
  const int32_t accessed = 1262304000;  // 2010-01-01
  const int32_t created = 946684800;    // 2000-01-01
  const auto fileTime = [](int32_t seconds) {
    // Converts Unix seconds to FileTime ticks of 100 nanoseconds counted from 1601, which lies
    // 11644473600 seconds before the Unix epoch.
    return (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
  };
  struct Case {
    const char* what;
    std::string extra;
    platform::FileTime modification;
    platform::FileTime access;
    platform::FileTime creation;
  };
  std::string longBlock;
  // A block of an unknown ID with 300 bytes of data, so the parser must read its full 16-bit size
  // to reach the timestamp after it.
  zip_test::Append16(longBlock, 0x6666);
  zip_test::Append16(longBlock, 300);
  longBlock += std::string(300, '\xAA');
  std::string shortBlock;
  // 0x5455 is the extended timestamp ID, but 3 bytes hold only the flags and part of a 4-byte
  // time, so no time is taken.
  zip_test::Append16(shortBlock, 0x5455);
  zip_test::Append16(shortBlock, 3);
  shortBlock += "\x01\x02\x03";
  std::string overlong = zip_test::ExtendedTimestamp(1, {modified});
  // The size field at offset 2 is raised to 400, far past the bytes present; the time that is
  // there is still read.
  zip_test::Put16(overlong, 2, 400);
  // Flag bits 1, 2 and 4 select modification, access and creation times, in that order of data;
  // any time not supplied stays at the DOS time.
  const Case cases[] = {
      {"no extra field", "", dos, dos, dos},
      {"modification time only", zip_test::ExtendedTimestamp(1, {modified}), fileTime(modified),
       dos, dos},
      {"all three", zip_test::ExtendedTimestamp(7, {modified, accessed, created}),
       fileTime(modified), fileTime(accessed), fileTime(created)},
      {"access time only", zip_test::ExtendedTimestamp(2, {accessed}), dos, fileTime(accessed),
       dos},
      {"after a block longer than 255 bytes",
       longBlock + zip_test::ExtendedTimestamp(1, {modified}), fileTime(modified), dos, dos},
      {"flags promise more times than the block holds", zip_test::ExtendedTimestamp(7, {modified}),
       fileTime(modified), dos, dos},
      {"a block too short for its time", shortBlock, dos, dos, dos},
      {"a block whose size runs past the field", overlong, fileTime(modified), dos, dos},
      {"a dangling half header", std::string("UT\x05", 3), dos, dos, dos},
  };
  TempFolder folder;
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    HandEntry stamped("stamped.txt", "data");
    // The timestamp goes in the local header's extra field, and GetEntry reads it from there.
    stamped.localExtra = item.extra;
    OpenedArchive archive(folder, BuildArchive({stamped}));
    ArchiveEntry entry;
    ASSERT_EQ(GetEntry(archive.handle(), 0, entry), kZipOk);
    EXPECT_EQ(entry.modificationTime, item.modification);
    EXPECT_EQ(entry.accessTime, item.access);
    EXPECT_EQ(entry.creationTime, item.creation);
  }
}

TEST(GetEntryTest, LongNamesAreCutTo259Bytes) {
  TempFolder folder;
  // Lengths on both sides of the 259-byte limit.
  for (const std::size_t length : {258, 259, 260, 300, 4000}) {
    SCOPED_TRACE(length);
    std::string name(length, 'n');
    // Distinct first and last characters show where a cut falls.
    name[0] = 'a';
    name[length - 1] = 'z';
    HandEntry entry(name, "long");
    OpenedArchive archive(folder, BuildArchive({entry, HandEntry("after", "x")}));
    ArchiveEntry described;
    // Filling with 'Q' exposes a missing terminator.
    std::memset(described.name, 'Q', sizeof described.name);
    ASSERT_EQ(GetEntry(archive.handle(), 0, described), kZipOk);
    EXPECT_EQ(std::string(described.name), name.substr(0, 259));
    // A name of up to 259 bytes is kept whole and terminated right after it; a longer one is cut
    // to 259 bytes with the terminator at index 259, so 4000 bytes give 259.
    EXPECT_EQ(described.name[std::min<std::size_t>(length, 259)], '\0');
    ASSERT_EQ(GetEntry(archive.handle(), 1, described), kZipOk) << "the walk used the whole name";
    EXPECT_STREQ(described.name, "after");
  }
}

}  // namespace
}  // namespace support
