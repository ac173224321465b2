/*
 * Assembles a zip archive entirely in one growing string. Each AddEntry call appends a local
 * header and the entry's body at once, and keeps the entry's CRC, sizes, method and header offset
 * in entries_. Finish then writes the central directory from those records and the end record that
 * locates it. It hands the buffer out by moving it. All numbers are written little-endian, as the
 * zip format requires.
 */
#include "zip_writer.h"

#include <zlib.h>

namespace demo_world {
namespace {

// Every entry carries the same time stamp, 2024-01-01 00:00:00, in DOS form.
constexpr uint16_t kDosTime = 0;
// DOS dates pack the years since 1980 into bits 9 to 15, the month into bits 5 to 8 and the day
// into bits 0 to 4.
constexpr uint16_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// Writes the low byte first, so 0x1234 becomes the bytes 0x34 0x12.
void Put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// The negative window bits make zlib write a bare deflate stream, with no zlib header or Adler
// trailer, which is the form a zip entry holds.
bool RawDeflate(std::string_view data, std::string& out) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return false;
  }
  // deflateBound gives the most output the input can need, so a single deflate call with Z_FINISH
  // can end the stream; anything other than Z_STREAM_END counts as failure.
  out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

bool ZipWriter::AddEntry(std::string_view name, std::string_view data, bool compress) {
  Entry entry;
  entry.name = std::string(name);
  entry.size = static_cast<uint32_t>(data.size());
  // The CRC is always taken over the uncompressed bytes, whichever method is chosen.
  entry.crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  std::string body;
  if (compress) {
    if (!RawDeflate(data, body)) {
      return false;
    }
    entry.method = kMethodDeflated;
  } else {
    body = std::string(data);
    entry.method = kMethodStored;
  }
  entry.compressedSize = static_cast<uint32_t>(body.size());
  // The offset is taken before the header is appended, so it points at this entry's signature;
  // Finish copies it into the directory.
  entry.localHeaderOffset = static_cast<uint32_t>(archive_.size());

  // Signature of the local header record.
  Put32(archive_, 0x04034B50);
  Put16(archive_, kVersion);
  Put16(archive_, 0);  // flags
  Put16(archive_, entry.method);
  Put16(archive_, kDosTime);
  Put16(archive_, kDosDate);
  Put32(archive_, entry.crc);
  Put32(archive_, entry.compressedSize);
  Put32(archive_, entry.size);
  Put16(archive_, static_cast<uint16_t>(entry.name.size()));
  Put16(archive_, 0);  // extra field
  archive_ += entry.name;
  archive_ += body;
  entries_.push_back(std::move(entry));
  return true;
}

// Each central record repeats the local header's fields and adds that header's offset. The end
// record gives the directory's entry count twice (this disk, all disks), then its size and its
// start offset.
std::string ZipWriter::Finish() {
  const auto directoryOffset = static_cast<uint32_t>(archive_.size());
  for (const Entry& entry : entries_) {
    Put32(archive_, 0x02014B50);
    Put16(archive_, kVersion);  // made by
    Put16(archive_, kVersion);  // needed
    Put16(archive_, 0);
    Put16(archive_, entry.method);
    Put16(archive_, kDosTime);
    Put16(archive_, kDosDate);
    Put32(archive_, entry.crc);
    Put32(archive_, entry.compressedSize);
    Put32(archive_, entry.size);
    Put16(archive_, static_cast<uint16_t>(entry.name.size()));
    Put16(archive_, 0);  // extra field
    Put16(archive_, 0);  // comment
    Put16(archive_, 0);  // disk
    Put16(archive_, 0);  // internal attributes
    Put32(archive_, 0);  // external attributes
    Put32(archive_, entry.localHeaderOffset);
    archive_ += entry.name;
  }
  const auto directorySize = static_cast<uint32_t>(archive_.size()) - directoryOffset;
  Put32(archive_, 0x06054B50);
  Put16(archive_, 0);
  Put16(archive_, 0);
  Put16(archive_, static_cast<uint16_t>(entries_.size()));
  Put16(archive_, static_cast<uint16_t>(entries_.size()));
  Put32(archive_, directorySize);
  Put32(archive_, directoryOffset);
  Put16(archive_, 0);  // comment
  entries_.clear();
  // Moving archive_ out leaves its contents unspecified, and entries_ was cleared just before.
  return std::move(archive_);
}

}  // namespace demo_world
