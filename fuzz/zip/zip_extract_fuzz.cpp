// Opening arbitrary bytes as a zip archive and extracting every entry, both through
// UnzipToFolder and entry by entry to names of our own. No input may crash, and nothing may
// ever be written outside the destination folder: the folders around it must keep exactly what
// they held before.
//
// Even inputs are taken as the whole archive file. Odd inputs are read as (offset, byte) pairs
// that patch a small valid archive, so that the deep paths (local headers, extra fields, inflate)
// are reached far more often than random bytes alone would reach them.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/zip/unzip_to_folder.h"
#include "support/zip/zip_extractor.h"

namespace {

// Declared sizes above these are not extracted, so that a small input cannot make the run write
// gigabytes (a deflate stream expands about a thousandfold).
constexpr uint32_t kMaxEntrySize = 1 << 20;
constexpr uint64_t kMaxArchiveOutput = 8 << 20;

void Append16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Append32(std::string& out, uint32_t value) {
  Append16(out, value & 0xFFFF);
  Append16(out, value >> 16);
}

struct TemplateEntry {
  std::string name;
  std::string data;
  bool deflate;
  uint32_t externalAttributes;
  std::string extra;
};

std::string RawDeflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A small valid archive: a stored file, a folder, a deflated file with an extended timestamp
// in a sub-folder, and a file whose local header leaves its sizes to a data descriptor.
std::string TemplateArchive() {
  std::string timestamp;
  Append16(timestamp, 0x5455);
  Append16(timestamp, 9);
  timestamp.push_back(3);
  Append32(timestamp, 981173106);
  Append32(timestamp, 981173106);
  const TemplateEntry entries[] = {
      {"a.txt", "stored text\n", false, 0x81A40000, ""},
      {"d/", "", false, 0x41ED0010, ""},
      {"d/b.txt", std::string(300, 'b') + "tail\n", true, 0x81A40000, timestamp},
      {"c.bin", "described later", true, 0x01, ""},
  };
  std::string locals;
  std::string directory;
  uint16_t index = 0;
  for (const TemplateEntry& entry : entries) {
    const std::string body = entry.deflate ? RawDeflate(entry.data) : entry.data;
    const auto crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                    static_cast<uInt>(entry.data.size())));
    const bool descriptor = index == 3;
    const uint32_t offset = static_cast<uint32_t>(locals.size());
    Append32(locals, 0x04034b50);
    Append16(locals, 20);
    Append16(locals, descriptor ? 8 : 0);
    Append16(locals, entry.deflate ? 8 : 0);
    Append16(locals, 0x6000);
    Append16(locals, 0x2821);
    Append32(locals, descriptor ? 0 : crc);
    Append32(locals, descriptor ? 0 : static_cast<uint32_t>(body.size()));
    Append32(locals, descriptor ? 0 : static_cast<uint32_t>(entry.data.size()));
    Append16(locals, static_cast<uint32_t>(entry.name.size()));
    Append16(locals, static_cast<uint32_t>(entry.extra.size()));
    locals += entry.name + entry.extra + body;
    if (descriptor) {
      Append32(locals, 0x08074b50);
      Append32(locals, crc);
      Append32(locals, static_cast<uint32_t>(body.size()));
      Append32(locals, static_cast<uint32_t>(entry.data.size()));
    }
    Append32(directory, 0x02014b50);
    Append16(directory, 0x031E);
    Append16(directory, 20);
    Append16(directory, descriptor ? 8 : 0);
    Append16(directory, entry.deflate ? 8 : 0);
    Append16(directory, 0x6000);
    Append16(directory, 0x2821);
    Append32(directory, crc);
    Append32(directory, static_cast<uint32_t>(body.size()));
    Append32(directory, static_cast<uint32_t>(entry.data.size()));
    Append16(directory, static_cast<uint32_t>(entry.name.size()));
    Append16(directory, 0);
    Append16(directory, 0);
    Append16(directory, 0);
    Append16(directory, 0);
    Append32(directory, entry.externalAttributes);
    Append32(directory, offset);
    directory += entry.name;
    ++index;
  }
  std::string end;
  Append32(end, 0x06054b50);
  Append32(end, 0);
  Append16(end, index);
  Append16(end, index);
  Append32(end, static_cast<uint32_t>(directory.size()));
  Append32(end, static_cast<uint32_t>(locals.size()));
  Append16(end, 0);
  return locals + directory + end;
}

std::vector<std::string> Names(const std::string& folder) {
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

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "zip fuzz: %s\n", what);
    __builtin_trap();
  }
}

// The scratch area: base/archive.zip and the destination base/a/b/out/, so that an escape of up
// to three levels shows up as a stray name in base, base/a or base/a/b.
struct Scratch {
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { platform::DeleteTree(base); }

  std::string base;
  std::string archive;
  std::string destination;
  std::string startFolder;
};

const Scratch& GetScratch() {
  static Scratch scratch;
  if (scratch.base.empty()) {
    scratch.startFolder = platform::GetCurrentFolder();
    scratch.base = scratch.startFolder + "/fuzz-scratch-zip/";
    platform::DeleteTree(scratch.base);
    scratch.archive = scratch.base + "archive.zip";
    scratch.destination = scratch.base + "a/b/out/";
    Require(platform::CreateFolderTree(scratch.destination), "cannot make the scratch folder");
  }
  return scratch;
}

bool WithinLimits(support::ZipExtractor& extractor, int count) {
  uint64_t total = 0;
  for (int index = 0; index < count; ++index) {
    support::ArchiveEntry entry;
    if (extractor.GetEntry(index, entry) == support::kZipOk) {
      if (entry.uncompressedSize > kMaxEntrySize) {
        return false;
      }
      total += entry.uncompressedSize;
    }
  }
  return total <= kMaxArchiveOutput;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Scratch& scratch = GetScratch();
  std::string bytes;
  if (size % 2 == 1) {
    static const std::string pattern = TemplateArchive();
    bytes = pattern;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      const std::size_t offset = (data[i] | (data[i + 1] << 8)) % bytes.size();
      bytes[offset] = static_cast<char>(data[i + 2]);
    }
  } else {
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  {
    platform::FileHandle file = platform::OpenFile(scratch.archive, "wb");
    Require(file != nullptr, "cannot write the scratch archive");
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  }

  // Directory entries make their folders below the current folder at open time.
  Require(platform::SetCurrentFolder(scratch.destination), "cannot enter the destination");
  support::ZipExtractor extractor;
  if (extractor.OpenArchive(scratch.archive) == support::kZipOk) {
    support::ArchiveEntry counted;
    extractor.GetEntry(-1, counted);
    if (WithinLimits(extractor, counted.index)) {
      for (int index = 0; index < counted.index; ++index) {
        extractor.ExtractEntry(index, scratch.destination + "entry-" + std::to_string(index));
      }
      extractor.CloseArchive();
      support::UnzipToFolder(scratch.archive, scratch.destination);
    }
  }
  Require(platform::GetCurrentFolder() + "/" == scratch.destination,
          "the current folder was not restored");
  platform::SetCurrentFolder(scratch.startFolder);

  Require(Names(scratch.base) == std::vector<std::string>{"a", "archive.zip"},
          "something was written next to the archive");
  Require(Names(scratch.base + "a/") == std::vector<std::string>{"b"},
          "something was written two levels up");
  Require(Names(scratch.base + "a/b/") == std::vector<std::string>{"out"},
          "something was written one level up");
  if (!Names(scratch.destination).empty()) {
    platform::DeleteTree(scratch.destination);
    platform::CreateFolder(scratch.destination);
  }
  return 0;
}
