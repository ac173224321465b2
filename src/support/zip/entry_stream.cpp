#include "support/zip/entry_stream.h"

#include <algorithm>

namespace support {
namespace {

constexpr uint16_t kMethodStored = 0;
// inflateBack wants a window of exactly 2^15 bytes; it doubles as the output buffer, which
// spares the copy into a separate window that inflate() makes of every output block.
constexpr int kWindowBits = 15;

struct InflateContext {
  EntryStream* stream;
  const EntryStream::Sink* sink;
};

}  // namespace

EntryStream::EntryStream(ArchiveFile& file, const CentralRecord& record, uint64_t dataOffset)
    : file_(file),
      input_(std::make_unique<uint8_t[]>(kZipBlockSize)),
      nextOffset_(dataOffset),
      compressedLeft_(record.compressedSize),
      uncompressedLeft_(record.uncompressedSize),
      method_(record.method) {}

EntryStream::Outcome EntryStream::CopyTo(const Sink& sink) {
  if (uncompressedLeft_ == 0) {
    return Outcome::kEnded;
  }
  return method_ == kMethodStored ? CopyStored(sink) : CopyDeflated(sink);
}

std::size_t EntryStream::ReadBlock() {
  const auto wanted = static_cast<std::size_t>(std::min<uint32_t>(compressedLeft_, kZipBlockSize));
  if (wanted == 0) {
    return 0;
  }
  const std::size_t got = file_.ReadSomeAt(nextOffset_, input_.get(), wanted);
  if (got == 0) {
    readFailed_ = true;
  }
  nextOffset_ += got;
  compressedLeft_ -= static_cast<uint32_t>(got);
  return got;
}

bool EntryStream::Deliver(const uint8_t* bytes, std::size_t count, const Sink& sink) {
  count = std::min<std::size_t>(count, uncompressedLeft_);
  uncompressedLeft_ -= static_cast<uint32_t>(count);
  for (std::size_t done = 0; done < count;) {
    const std::size_t block = std::min(count - done, kZipBlockSize);
    if (!sink(bytes + done, block)) {
      sinkFailed_ = true;
      return false;
    }
    done += block;
  }
  return true;
}

EntryStream::Outcome EntryStream::CopyStored(const Sink& sink) {
  while (uncompressedLeft_ > 0) {
    const std::size_t got = ReadBlock();
    if (got == 0) {
      // Either the read failed, or the body is shorter than the size promised.
      break;
    }
    if (!Deliver(input_.get(), got, sink)) {
      return Outcome::kSinkFailed;
    }
  }
  return readFailed_ ? Outcome::kReadFailed : Outcome::kEnded;
}

EntryStream::Outcome EntryStream::CopyDeflated(const Sink& sink) {
  const auto window = std::make_unique<unsigned char[]>(std::size_t{1} << kWindowBits);
  z_stream inflater{};
  if (inflateBackInit(&inflater, kWindowBits, window.get()) != Z_OK) {
    return Outcome::kReadFailed;
  }
  InflateContext context{this, &sink};
  const auto input = [](void* descriptor, z_const unsigned char** buffer) -> unsigned {
    EntryStream& self = *static_cast<InflateContext*>(descriptor)->stream;
    *buffer = self.input_.get();
    return static_cast<unsigned>(self.ReadBlock());
  };
  const auto output = [](void* descriptor, unsigned char* bytes, unsigned count) -> int {
    auto& [self, target] = *static_cast<InflateContext*>(descriptor);
    // Non-zero stops inflating: the sink failed, or the entry has all its bytes.
    return self->Deliver(bytes, count, *target) && self->uncompressedLeft_ > 0 ? 0 : 1;
  };
  // The stream's end, corrupt data or a lack of input all end the entry; only a failed read
  // or write counts against it.
  inflateBack(&inflater, input, &context, output, &context);
  inflateBackEnd(&inflater);
  if (sinkFailed_) {
    return Outcome::kSinkFailed;
  }
  return readFailed_ && uncompressedLeft_ > 0 ? Outcome::kReadFailed : Outcome::kEnded;
}

}  // namespace support
