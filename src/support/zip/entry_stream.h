#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "support/zip/archive_file.h"
#include "support/zip/central_directory.h"

namespace support {

// The uncompressed bytes of one entry, from a stored or a raw-deflated body, handed on block by
// block. The CRC-32 is not computed: a mismatch would not fail the extraction (callers that need
// integrity check the whole archive's digest first), and computing it would cost about an
// eighth of the extraction time.
class EntryStream {
 public:
  // Takes up to kZipBlockSize bytes at a time; false stops the stream.
  using Sink = std::function<bool(const uint8_t* bytes, std::size_t count)>;

  enum class Outcome {
    // The uncompressed size was reached, or the deflate stream ended or turned out corrupt:
    // what came out so far is all there is.
    kEnded,
    // The archive could not be read where the entry's body should be.
    kReadFailed,
    // The sink refused bytes.
    kSinkFailed,
  };

  EntryStream(ArchiveFile& file, const CentralRecord& record, uint64_t dataOffset);

  Outcome CopyTo(const Sink& sink);

 private:
  Outcome CopyStored(const Sink& sink);
  Outcome CopyDeflated(const Sink& sink);
  // Reads the next block of the body into input_; 0 at its end or when the read fails.
  std::size_t ReadBlock();
  // Passes on what the entry's size still allows, in blocks; false when the sink refused.
  bool Deliver(const uint8_t* bytes, std::size_t count, const Sink& sink);

  ArchiveFile& file_;
  std::unique_ptr<uint8_t[]> input_;
  uint64_t nextOffset_;
  uint32_t compressedLeft_;
  uint32_t uncompressedLeft_;
  uint16_t method_;
  bool readFailed_ = false;
  bool sinkFailed_ = false;
};

}  // namespace support
