#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

// Archives for the zip tests: fixtures made with the Info-ZIP "zip" tool, and hand-made byte
// layouts for what the tool never writes (unsafe names, broken headers, odd extra fields).
namespace zip_test {

inline void Put16(std::string& bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

inline void Put32(std::string& bytes, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

inline uint16_t Get16(std::string_view bytes, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                               (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

inline uint32_t Get32(std::string_view bytes, std::size_t offset) {
  return static_cast<uint32_t>(Get16(bytes, offset)) |
         (static_cast<uint32_t>(Get16(bytes, offset + 2)) << 16);
}

inline void Append16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

inline void Append32(std::string& bytes, uint32_t value) {
  Append16(bytes, static_cast<uint16_t>(value & 0xFFFF));
  Append16(bytes, static_cast<uint16_t>(value >> 16));
}

inline uint32_t Crc32(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate of data. With finish false the stream stops after a full flush, byte-aligned at a
// block boundary, so that whatever follows is read as the next block header.
inline std::string Deflate(std::string_view data, bool finish = true) {
  z_stream stream{};
  EXPECT_EQ(
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
      Z_OK);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, finish ? Z_FINISH : Z_FULL_FLUSH);
  EXPECT_EQ(status, finish ? Z_STREAM_END : Z_OK);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Text that deflates well, different for each seed.
inline std::string CompressibleText(std::size_t size, unsigned seed = 1) {
  std::string text;
  for (unsigned line = 0; text.size() < size; ++line) {
    text += "line " + std::to_string(line * seed) + " of the costume pack, seed " +
            std::to_string(seed) + "\n";
  }
  text.resize(size);
  return text;
}

// Bytes that do not deflate, from a small linear congruential generator.
inline std::string RandomBytes(std::size_t size, uint32_t seed = 12345) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

inline constexpr uint32_t kUnixFileAttributes = 0x81A40000;  // -rw-r--r--
inline constexpr uint16_t kUnixMadeBy = 0x031E;
inline constexpr uint16_t kDosDate1999 = ((1999 - 1980) << 9) | (12 << 5) | 31;  // 1999-12-31
inline constexpr uint16_t kDosTime235958 = (23 << 11) | (59 << 5) | (58 / 2);    // 23:59:58

// One entry of a hand-made archive. The body is data, deflated when method is 8, unless body
// is given; the header fields follow the body unless overridden.
struct HandEntry {
  HandEntry(std::string entryName, std::string entryData, uint16_t entryMethod = 0)
      : name(std::move(entryName)), data(std::move(entryData)), method(entryMethod) {}

  std::string name;
  std::string data;
  uint16_t method = 0;
  std::optional<std::string> body;
  uint16_t flags = 0;
  // Bit 3 style: the local header carries zero CRC and sizes, a data descriptor follows.
  bool dataDescriptor = false;
  uint16_t versionMadeBy = kUnixMadeBy;
  uint32_t externalAttributes = kUnixFileAttributes;
  uint16_t dosDate = kDosDate1999;
  uint16_t dosTime = kDosTime235958;
  std::string localExtra;
  std::string centralExtra;
  std::optional<uint32_t> crc;
  std::optional<uint32_t> compressedSize;
  std::optional<uint32_t> uncompressedSize;
};

struct HandArchiveOptions {
  std::string prefix;   // bytes in front of the archive
  std::string comment;  // archive comment after the end record
  // Puts the central directory and end record first and the entries after them, so that a
  // body can run to the end of the file.
  bool directoryFirst = false;
};

inline std::string BuildArchive(const std::vector<HandEntry>& entries,
                                const HandArchiveOptions& options = {}) {
  std::string locals;
  std::vector<std::string> bodies;
  std::vector<uint32_t> localOffsets;
  for (const HandEntry& entry : entries) {
    const std::string body =
        entry.body ? *entry.body : (entry.method == 8 ? Deflate(entry.data) : entry.data);
    bodies.push_back(body);
    localOffsets.push_back(static_cast<uint32_t>(locals.size()));
    const uint32_t crc = entry.crc.value_or(Crc32(entry.data));
    const uint32_t compressed = entry.compressedSize.value_or(static_cast<uint32_t>(body.size()));
    const uint32_t uncompressed =
        entry.uncompressedSize.value_or(static_cast<uint32_t>(entry.data.size()));
    const uint16_t flags = static_cast<uint16_t>(entry.flags | (entry.dataDescriptor ? 8 : 0));
    Append32(locals, 0x04034b50);
    Append16(locals, 20);
    Append16(locals, flags);
    Append16(locals, entry.method);
    Append16(locals, entry.dosTime);
    Append16(locals, entry.dosDate);
    Append32(locals, entry.dataDescriptor ? 0 : crc);
    Append32(locals, entry.dataDescriptor ? 0 : compressed);
    Append32(locals, entry.dataDescriptor ? 0 : uncompressed);
    Append16(locals, static_cast<uint16_t>(entry.name.size()));
    Append16(locals, static_cast<uint16_t>(entry.localExtra.size()));
    locals += entry.name;
    locals += entry.localExtra;
    locals += body;
    if (entry.dataDescriptor) {
      Append32(locals, 0x08074b50);
      Append32(locals, crc);
      Append32(locals, compressed);
      Append32(locals, uncompressed);
    }
  }
  const std::size_t directorySize = [&] {
    std::size_t size = 0;
    for (const HandEntry& entry : entries) {
      size += 46 + entry.name.size() + entry.centralExtra.size();
    }
    return size;
  }();
  const uint32_t localBase =
      options.directoryFirst ? static_cast<uint32_t>(directorySize + 22 + options.comment.size())
                             : 0;
  std::string directory;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const HandEntry& entry = entries[i];
    Append32(directory, 0x02014b50);
    Append16(directory, entry.versionMadeBy);
    Append16(directory, 20);
    Append16(directory, static_cast<uint16_t>(entry.flags | (entry.dataDescriptor ? 8 : 0)));
    Append16(directory, entry.method);
    Append16(directory, entry.dosTime);
    Append16(directory, entry.dosDate);
    Append32(directory, entry.crc.value_or(Crc32(entry.data)));
    Append32(directory, entry.compressedSize.value_or(static_cast<uint32_t>(bodies[i].size())));
    Append32(directory, entry.uncompressedSize.value_or(static_cast<uint32_t>(entry.data.size())));
    Append16(directory, static_cast<uint16_t>(entry.name.size()));
    Append16(directory, static_cast<uint16_t>(entry.centralExtra.size()));
    Append16(directory, 0);  // comment length
    Append16(directory, 0);  // start disk
    Append16(directory, 0);  // internal attributes
    Append32(directory, entry.externalAttributes);
    Append32(directory, localBase + localOffsets[i]);
    directory += entry.name;
    directory += entry.centralExtra;
  }
  const uint32_t directoryOffset =
      options.directoryFirst ? 0 : static_cast<uint32_t>(locals.size());
  std::string end;
  Append32(end, 0x06054b50);
  Append16(end, 0);
  Append16(end, 0);
  Append16(end, static_cast<uint16_t>(entries.size()));
  Append16(end, static_cast<uint16_t>(entries.size()));
  Append32(end, static_cast<uint32_t>(directory.size()));
  Append32(end, directoryOffset);
  Append16(end, static_cast<uint16_t>(options.comment.size()));
  if (options.directoryFirst) {
    return options.prefix + directory + end + options.comment + locals;
  }
  return options.prefix + locals + directory + end + options.comment;
}

// An extended-timestamp extra block with the times whose flags are set.
inline std::string ExtendedTimestamp(uint8_t flags, const std::vector<int32_t>& times) {
  std::string block;
  Append16(block, 0x5455);
  Append16(block, static_cast<uint16_t>(1 + 4 * times.size()));
  block.push_back(static_cast<char>(flags));
  for (int32_t time : times) {
    Append32(block, static_cast<uint32_t>(time));
  }
  return block;
}

// Offsets of the parts of an archive without a comment, as the end record gives them.
struct ArchiveLayout {
  std::size_t endRecord = 0;
  std::size_t directory = 0;
  std::vector<std::size_t> centralRecords;
  std::vector<std::size_t> localHeaders;
};

inline ArchiveLayout ReadLayout(std::string_view bytes) {
  ArchiveLayout layout;
  layout.endRecord = bytes.size() - 22;
  EXPECT_EQ(Get32(bytes, layout.endRecord), 0x06054b50u) << "archive has a comment";
  layout.directory = Get32(bytes, layout.endRecord + 16);
  const uint16_t count = Get16(bytes, layout.endRecord + 10);
  std::size_t record = layout.directory;
  for (uint16_t i = 0; i < count; ++i) {
    layout.centralRecords.push_back(record);
    layout.localHeaders.push_back(Get32(bytes, record + 42));
    record +=
        46 + Get16(bytes, record + 28) + Get16(bytes, record + 30) + Get16(bytes, record + 32);
  }
  return layout;
}

inline std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Why a test whose archive comes from the zip tool is skipped in the Windows build.
inline constexpr const char* kMadeByZipTool =
    "its archive is made by Info-ZIP's zip, a Linux program that a test running under Wine "
    "cannot start and wait for";

// Runs a shell command in folder; fails the test when it fails.
inline void RunShell(const std::string& folder, const std::string& command) {
  const std::string line = "cd " + ShellQuote(folder) + " && " + command;
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// Runs the zip tool in folder with the given arguments.
inline void RunZip(const std::string& folder, const std::string& arguments) {
  RunShell(folder, "zip -q " + arguments);
}

// Names of a folder's entries (not recursive), sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  platform::FolderSearch search;
  platform::FoundEntry entry;
  for (bool found = search.First(folder + "*.*", entry); found; found = search.Next(entry)) {
    if (entry.name != "." && entry.name != "..") {
      names.push_back(entry.name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Makes the current folder a given folder for a test and restores the old one afterwards.
class CurrentFolderScope {
 public:
  explicit CurrentFolderScope(const std::string& folder) : previous_(platform::GetCurrentFolder()) {
    EXPECT_TRUE(platform::SetCurrentFolder(folder));
  }
  ~CurrentFolderScope() { platform::SetCurrentFolder(previous_); }
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::string previous_;
};

}  // namespace zip_test
