/*
 * Tests ExtractEntry on archives made by the command-line zip tool and on hand-built ones: whole
 * output for stored and deflated data, data descriptors, read-only attributes from MS-DOS-made
 * entries, damaged or truncated data, wrong sizes and CRCs, where folders are made and which
 * results are reported. The fixture builds tool archives from source files it stamps with a fixed
 * modification time. Each test opens an archive, finds entries by name, extracts them into the
 * temporary folder and compares bytes, times, attributes and result codes. Tests that need the
 * tool are skipped on Windows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_time.h"
#include "platform/files.h"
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
using zip_test::HandEntry;

// Unix seconds given to every source file, so the write times of extracted files can be compared
// exactly.
constexpr int64_t kSourceTime = 981173106;  // 2001-02-03 04:05:06 UTC

// Index of the entry with the given name, or -1.
int FindEntry(ArchiveHandle* handle, const std::string& name) {
  // The count form of GetEntry, index -1, puts the number of entries into entry.index; each index
  // is then described in turn, and entries that fail to describe are skipped.
  ArchiveEntry entry;
  GetEntry(handle, -1, entry);
  const int count = entry.index;
  for (int index = 0; index < count; ++index) {
    if (GetEntry(handle, index, entry) == kZipOk && name == entry.name) {
      return index;
    }
  }
  return -1;
}

class ExtractEntryTest : public ::testing::Test {
 protected:
  // Writes the files below folder_/src with a fixed modification time and zips them there.
  std::string MakeToolArchive(const std::vector<std::pair<std::string, std::string>>& files,
                              const std::string& options = "") {
    std::string names;
    for (const auto& [name, content] : files) {
      WriteBytes(folder_ / ("src/" + name), content);
      const platform::FileTime time = platform::FileTimeFromUnixTime(kSourceTime);
      EXPECT_TRUE(platform::SetFileTimes(folder_ / ("src/" + name), nullptr, &time, &time));
      names += " " + zip_test::ShellQuote(name);
    }
    std::string archive = folder_ / "tool.zip";
    // Any earlier archive is removed first, since the zip tool would otherwise add to it and keep
    // entries from a previous call.
    platform::RemoveFile(archive);
    // The tool runs inside the source folder, so entries are named by their paths relative to it;
    // options go before the archive name.
    zip_test::RunZip(folder_ / "src", options + " " + zip_test::ShellQuote(archive) + names);
    return archive;
  }

  TempFolder folder_;
};

TEST_F(ExtractEntryTest, StoredAndDeflatedEntriesComeOutWhole) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  // Sizes run from zero to 1.5 million bytes, and contents mix compressible text with random
  // bytes, covering the stored and deflated cases the test is named for.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.txt", ""},
      {"small.txt", "small\n"},
      {"text.txt", zip_test::CompressibleText(100000)},
      {"random.bin", zip_test::RandomBytes(50000)},
      {"big.txt", zip_test::CompressibleText(1500000, 3)},
      {"mixed.bin", zip_test::CompressibleText(40000) + zip_test::RandomBytes(70000, 9)},
  };
  ArchiveHandle* handle = OpenArchive(MakeToolArchive(files));
  ASSERT_NE(handle, nullptr);
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    const int index = FindEntry(handle, name);
    ASSERT_GE(index, 0);
    const std::string target = folder_ / ("out/" + name);
    // Its result is ignored, so later passes that find the folder already there go on.
    platform::CreateFolder(folder_ / "out");
    ASSERT_EQ(ExtractEntry(handle, index, target), kZipOk);
    EXPECT_EQ(GetLastZipResult(), kZipOk);
    // EXPECT_TRUE keeps a failure from printing contents of up to 1.5 million bytes.
    EXPECT_TRUE(ReadBytes(target) == content);
    platform::FileTime written = 0;
    ASSERT_TRUE(platform::GetLastWriteTime(target, written));
    // The entry's modification time is set on the extracted file.
    EXPECT_EQ(written, platform::FileTimeFromUnixTime(kSourceTime));
    EXPECT_EQ(platform::GetAttributes(target) & platform::kAttributeReadOnly, 0u);
  }
  // Entries can be extracted again, in any order, over existing files.
  WriteBytes(folder_ / "out/small.txt", "a much longer previous content\n");
  // The previous file is longer than the entry, so getting exactly "small\n" back shows the target
  // is truncated, not overwritten in place.
  ASSERT_EQ(ExtractEntry(handle, FindEntry(handle, "small.txt"), folder_ / "out/small.txt"),
            kZipOk);
  EXPECT_EQ(ReadBytes(folder_ / "out/small.txt"), "small\n");
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST_F(ExtractEntryTest, DataDescriptorEntryWithZeroLocalSizes) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  const std::string content = zip_test::CompressibleText(70000, 5);
  WriteBytes(folder_ / "src/streamed.txt", content);
  // Reading from and writing to pipes keeps the tool from learning the sizes in advance or
  // going back to fill them in; the entry is then named "-".
  zip_test::RunShell(folder_ / "src", "cat streamed.txt | zip -q -fz- - - | cat > ../streamed.zip");
  const std::string bytes = ReadBytes(folder_ / "streamed.zip");
  // Bit 3 of the general purpose flag at offset 6 marks a data descriptor, and the local header's
  // CRC and both sizes, at offsets 14, 18 and 22, are zero, so extraction must take the sizes from
  // the central directory.
  ASSERT_NE(zip_test::Get16(bytes, 6) & 8, 0) << "fixture lacks the data descriptor flag";
  ASSERT_EQ(zip_test::Get32(bytes, 14), 0u);
  ASSERT_EQ(zip_test::Get32(bytes, 18), 0u);
  ASSERT_EQ(zip_test::Get32(bytes, 22), 0u);

  ArchiveHandle* handle = OpenArchive(folder_ / "streamed.zip");
  ASSERT_NE(handle, nullptr);
  ArchiveEntry entry;
  ASSERT_EQ(GetEntry(handle, 0, entry), kZipOk);
  EXPECT_STREQ(entry.name, "-");
  // The size reported is the directory record's, not the zeroed local header's.
  EXPECT_EQ(entry.uncompressedSize, content.size());
  ASSERT_EQ(ExtractEntry(handle, 0, folder_ / "streamed.txt"), kZipOk);
  EXPECT_TRUE(ReadBytes(folder_ / "streamed.txt") == content);
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST_F(ExtractEntryTest, WindowsArchiveGivesReadOnlyFiles) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  std::string bytes = ReadBytes(MakeToolArchive({{"readme.txt", "from windows\n"}}));
  const auto layout = zip_test::ReadLayout(bytes);
  // Only the central record is patched; GetEntry takes the attributes from there.
  zip_test::Put16(bytes, layout.centralRecords[0] + 4, 0x0014);  // made by MS-DOS
  zip_test::Put32(bytes, layout.centralRecords[0] + 38, 0x01);   // read-only
  WriteBytes(folder_ / "windows.zip", bytes);

  ArchiveHandle* handle = OpenArchive(folder_ / "windows.zip");
  ASSERT_NE(handle, nullptr);
  ArchiveEntry entry;
  ASSERT_EQ(GetEntry(handle, 0, entry), kZipOk);
  EXPECT_EQ(entry.attributes, platform::kAttributeNormal | platform::kAttributeReadOnly);
  ASSERT_EQ(ExtractEntry(handle, 0, folder_ / "readme.txt"), kZipOk);
  EXPECT_EQ(ReadBytes(folder_ / "readme.txt"), "from windows\n");
  // The read-only bit carries over onto the extracted file.
  EXPECT_NE(platform::GetAttributes(folder_ / "readme.txt") & platform::kAttributeReadOnly, 0u);
  // A read-only file cannot be replaced, exactly as on Windows.
  EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "readme.txt"), kZipNoFile);
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST_F(ExtractEntryTest, CorruptDeflateStreamKeepsWhatCameOut) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  // A valid first part ends on a block boundary; the next header names a reserved block type.
  const std::string good = zip_test::CompressibleText(50000, 2);
  // The declared size covers good plus a tail that the body can never produce.
  HandEntry broken("broken.txt", good + "this never comes out", 8);
  // The eight 0xFF bytes follow the stream for good directly, where the decoder looks for the next
  // block header.
  broken.body = zip_test::Deflate(good, false) + std::string(8, '\xFF');
  WriteBytes(folder_ / "broken.zip", BuildArchive({broken}));
  ArchiveHandle* handle = OpenArchive(folder_ / "broken.zip");
  ASSERT_NE(handle, nullptr);
  // A decoding failure after good output still returns kZipOk, and the file holds exactly the
  // bytes decoded before it.
  EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "broken.txt"), kZipOk);
  EXPECT_TRUE(ReadBytes(folder_ / "broken.txt") == good);
  EXPECT_EQ(CloseArchive(handle), kZipOk);

  // Garbage in the middle of a tool-made stream: no crash, no more than the promised size.
  const std::string content = zip_test::CompressibleText(300000, 4);
  std::string bytes = ReadBytes(MakeToolArchive({{"damaged.txt", content}}));
  const auto layout = zip_test::ReadLayout(bytes);
  // The compressed size is at offset 20 of the central record; the body starts after the 30-byte
  // local header, its name and its extra field, whose lengths are read at offsets 26 and 28 of the
  // local header that begins the file.
  const std::size_t compressed = zip_test::Get32(bytes, layout.centralRecords[0] + 20);
  const std::size_t body =
      layout.localHeaders[0] + 30 + zip_test::Get16(bytes, 26) + zip_test::Get16(bytes, 28);
  // 64 bytes from the middle of the body are overwritten with the pattern i * 37, truncated to a
  // char.
  for (std::size_t i = compressed / 2; i < compressed / 2 + 64; ++i) {
    bytes[body + i] = static_cast<char>(i * 37);
  }
  WriteBytes(folder_ / "damaged.zip", bytes);
  handle = OpenArchive(folder_ / "damaged.zip");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "damaged.txt"), kZipOk);
  const std::string produced = ReadBytes(folder_ / "damaged.txt");
  // The damage may stop decoding early or give wrong bytes, so only bounds and an early prefix are
  // checked: no more than the declared size, something written, and the first bytes, up to 1000,
  // matching.
  EXPECT_LE(produced.size(), content.size());
  EXPECT_GT(produced.size(), 0u);
  EXPECT_TRUE(content.starts_with(produced.substr(0, 1000)));
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST_F(ExtractEntryTest, TruncatedDataFailsWithWhatCouldBeRead) {
  // The directory comes first so that the entry's body can run into the end of the file.
  zip_test::HandArchiveOptions directoryFirst;
  directoryFirst.directoryFirst = true;
  const std::string stored = zip_test::RandomBytes(40000, 3);
  const std::string deflatedSource = zip_test::CompressibleText(400000, 6);
  const std::string deflated = zip_test::Deflate(deflatedSource);
  struct Case {
    const char* what;
    HandEntry entry;
    std::size_t cut;  // bytes of the body that remain
    uint32_t expected;
    std::string expectedOutputPrefix;
  };
  std::vector<Case> cases;
  // Running out of body bytes before the declared size is reported as kZipWriteFailed, and what
  // was read is still written.
  cases.push_back({"stored body cut", HandEntry("s.bin", stored), 20000, kZipWriteFailed,
                   stored.substr(0, 20000)});
  cases.push_back({"deflated body cut", HandEntry("d.txt", deflatedSource, 8), deflated.size() / 2,
                   kZipWriteFailed, deflatedSource.substr(0, 1000)});
  {
    // The stored body is shorter than its uncompressed size, but all of it is there.
    HandEntry shortStored("short.bin", stored);
    shortStored.body = stored.substr(0, 100);
    // The override is the whole body, so a cut at 100 removes nothing: a stored body shorter than
    // its uncompressed size succeeds with just those 100 bytes.
    cases.push_back(
        {"stored body shorter than its size", shortStored, 100, kZipOk, stored.substr(0, 100)});
  }
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    std::string bytes = BuildArchive({item.entry}, directoryFirst);
    // The body is last in the file, so it starts at the file size minus its length: the override's
    // length if set, otherwise that of the deflated or stored content by method. For the stored
    // case that is 40000 bytes, then cut to 20000.
    const std::size_t body = bytes.size() - (item.entry.body          ? item.entry.body->size()
                                             : item.entry.method == 8 ? deflated.size()
                                                                      : stored.size());
    bytes.resize(body + item.cut);
    WriteBytes(folder_ / "cut.zip", bytes);
    ArchiveHandle* handle = OpenArchive(folder_ / "cut.zip");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "cut.out"), item.expected);
    const std::string produced = ReadBytes(folder_ / "cut.out");
    EXPECT_TRUE(produced.starts_with(item.expectedOutputPrefix));
    // Stored output is exactly the bytes kept; deflated output may stop anywhere but must be a
    // prefix of the source.
    if (item.entry.method == 0) {
      EXPECT_EQ(produced.size(), item.cut);
    } else {
      EXPECT_TRUE(deflatedSource.starts_with(produced));
    }
    EXPECT_EQ(CloseArchive(handle), kZipOk);
  }
}

TEST_F(ExtractEntryTest, TruncatedArchiveFilesNeverCrash) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  const std::string content = zip_test::CompressibleText(30000, 8);
  const std::string whole =
      ReadBytes(MakeToolArchive({{"a.txt", content}, {"b.bin", zip_test::RandomBytes(3000)}}));
  // Cuts every 97 bytes, from zero up to short of the whole file; each prefix loses the end record
  // at the file's end, so opening must fail with kZipOpenReadError instead of crashing.
  for (std::size_t length = 0; length < whole.size(); length += 97) {
    SCOPED_TRACE(length);
    WriteBytes(folder_ / "cut.zip", whole.substr(0, length));
    ArchiveHandle* handle = OpenArchive(folder_ / "cut.zip");
    EXPECT_EQ(handle, nullptr) << "the end record is gone";
    EXPECT_EQ(GetLastZipResult(), kZipOpenReadError);
  }
}

TEST_F(ExtractEntryTest, StoredBodyLongerThanItsSizeIsWrittenAsItsSize) {
  const std::string declared = "0123456789";
  // The declared content gives the uncompressed size of 10, and the 100-byte body override gives
  // the compressed size.
  HandEntry longStored("long.bin", declared);
  longStored.body = declared + zip_test::RandomBytes(90, 4);
  ASSERT_EQ(longStored.body->size(), 100u);
  WriteBytes(folder_ / "long.zip", BuildArchive({longStored}));
  ArchiveHandle* handle = OpenArchive(folder_ / "long.zip");
  ASSERT_NE(handle, nullptr);
  ArchiveEntry entry;
  ASSERT_EQ(GetEntry(handle, 0, entry), kZipOk);
  ASSERT_EQ(entry.compressedSize, 100u);
  ASSERT_EQ(entry.uncompressedSize, 10u);
  EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "long.out"), kZipOk);
  // Output stops at the uncompressed size; the 90 extra body bytes are dropped.
  EXPECT_EQ(ReadBytes(folder_ / "long.out"), declared);
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST_F(ExtractEntryTest, CrcMismatchIsNotReported) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  const std::string content = zip_test::CompressibleText(5000);
  std::string bytes = ReadBytes(MakeToolArchive({{"crc.txt", content}}));
  const auto layout = zip_test::ReadLayout(bytes);
  // The CRC at offset 16 of the central record and offset 14 of the local header get the same
  // value, so the header comparison in GetEntry still passes and only the data disagrees with it.
  zip_test::Put32(bytes, layout.centralRecords[0] + 16, 0xDEADBEEF);
  zip_test::Put32(bytes, layout.localHeaders[0] + 14, 0xDEADBEEF);
  WriteBytes(folder_ / "crc.zip", bytes);
  ArchiveHandle* handle = OpenArchive(folder_ / "crc.zip");
  ASSERT_NE(handle, nullptr);
  // Extraction does not check the data against the CRC.
  EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "crc.txt"), kZipOk);
  EXPECT_TRUE(ReadBytes(folder_ / "crc.txt") == content);
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

TEST_F(ExtractEntryTest, FoldersAreMadeBelowTheRootFolder) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  WriteBytes(folder_ / "src/sub/dir/file.txt", "nested\n");
  // With -r the tool stores the folders as entries too, so tree.zip holds sub/, sub/dir/ and
  // sub/dir/file.txt.
  zip_test::RunZip(folder_ / "src", "-r ../tree.zip sub");
  std::vector<HandEntry> unsafe;
  unsafe.emplace_back("../evil/", "");
  unsafe.emplace_back("/abs-folder/", "");
  unsafe.emplace_back("inner/../../evil2/", "");
  for (HandEntry& entry : unsafe) {
    // Each unsafe name becomes a folder entry, using the value the attribute test reads as a Unix
    // drwxr-xr-x folder with the DOS folder bit.
    entry.externalAttributes = 0x41ED0010;
  }
  WriteBytes(folder_ / "unsafe.zip", BuildArchive(unsafe));
  platform::CreateFolder(folder_ / "root");
  // From here on root is the current folder, and relative names and targets are made below it.
  zip_test::CurrentFolderScope inRoot(folder_ / "root");

  ArchiveHandle* handle = OpenArchive(folder_ / "tree.zip");
  ASSERT_NE(handle, nullptr);
  // A directory entry makes its folders below the root, whatever the target says.
  const int dirIndex = FindEntry(handle, "sub/dir/");
  ASSERT_GE(dirIndex, 0);
  // The target names a folder elsewhere, and nothing is made there.
  EXPECT_EQ(ExtractEntry(handle, dirIndex, folder_ / "elsewhere/"), kZipOk);
  EXPECT_TRUE(platform::IsFolder(folder_ / "root/sub/dir"));
  EXPECT_FALSE(platform::PathExists(folder_ / "elsewhere"));

  const int fileIndex = FindEntry(handle, "sub/dir/file.txt");
  ASSERT_GE(fileIndex, 0);
  // A relative target gets its folders below the root.
  EXPECT_EQ(ExtractEntry(handle, fileIndex, "made/on/demand.txt"), kZipOk);
  EXPECT_EQ(ReadBytes(folder_ / "root/made/on/demand.txt"), "nested\n");
  // An absolute target's folders must exist already.
  EXPECT_EQ(ExtractEntry(handle, fileIndex, folder_ / "absent/demand.txt"), kZipNoFile);
  EXPECT_FALSE(platform::PathExists(folder_ / "absent"));
  // A relative target that steps up creates no folder anywhere.
  EXPECT_EQ(ExtractEntry(handle, fileIndex, "up/../../escaped/demand.txt"), kZipNoFile);
  EXPECT_FALSE(platform::PathExists(folder_ / "escaped"));
  EXPECT_FALSE(platform::PathExists(folder_ / "root/up"));
  EXPECT_EQ(CloseArchive(handle), kZipOk);

  handle = OpenArchive(folder_ / "unsafe.zip");
  ASSERT_NE(handle, nullptr);
  for (int index = 0; index < 3; ++index) {
    // Unsafe folder entries report success yet make nothing; the target is not used for folder
    // entries.
    EXPECT_EQ(ExtractEntry(handle, index, "ignored"), kZipOk);
  }
  EXPECT_EQ(CloseArchive(handle), kZipOk);
  EXPECT_FALSE(platform::PathExists(folder_ / "evil"));
  EXPECT_FALSE(platform::PathExists(folder_ / "evil2"));
  EXPECT_FALSE(platform::PathExists("/abs-folder"));
  // root holds exactly the folders made above, none from the unsafe archive.
  EXPECT_EQ(zip_test::FolderNames(folder_ / "root/"), (std::vector<std::string>{"made", "sub"}));
}

TEST_F(ExtractEntryTest, FailuresAreReported) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  ArchiveHandle* handle = OpenArchive(MakeToolArchive({{"f.txt", "content\n"}}));
  ASSERT_NE(handle, nullptr);
  // The archive has one entry, so 1 is already out of range, and -1, the count form for GetEntry,
  // is refused here.
  for (const int index : {-1, 1, 99}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(ExtractEntry(handle, index, folder_ / "x.txt"), kZipBadArgument);
  }
  platform::CreateFolder(folder_ / "a-folder");
  // A target that is an existing folder cannot be opened as a file; this is returned as kZipNoFile
  // and kept as the last result.
  EXPECT_EQ(ExtractEntry(handle, 0, folder_ / "a-folder"), kZipNoFile);
  EXPECT_EQ(GetLastZipResult(), kZipNoFile);
  // The device takes the file open but refuses every byte written.
  EXPECT_EQ(ExtractEntry(handle, 0, "/dev/full"), kZipWriteFailed);
  EXPECT_EQ(GetLastZipResult(), kZipWriteFailed);
  EXPECT_EQ(CloseArchive(handle), kZipOk);
}

}  // namespace
}  // namespace support
