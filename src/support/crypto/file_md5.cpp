#include "support/crypto/file_md5.h"

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "support/crypto/md5_digest.h"

namespace support {
namespace {

// Digesting chunk by chunk keeps memory flat however large the file is.
constexpr std::size_t kChunkSize = std::size_t{64} * 1024;

}  // namespace

std::string FileMd5(std::string_view path) {
  if (!platform::PathExists(path)) {
    return {};
  }
  platform::FileHandle file = platform::OpenFile(path, "rb");
  if (!file) {
    return {};
  }
  std::vector<unsigned char> chunk(kChunkSize);
  Md5Digest digest;
  for (;;) {
    const std::size_t read = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (read == 0) {
      break;
    }
    digest.Update(chunk.data(), static_cast<unsigned>(read));
  }
  // A read that fails part-way (or a folder, which opens on POSIX) cannot be digested; a digest
  // of part of the content would pass for a real one.
  if (std::ferror(file.get()) != 0) {
    return {};
  }
  return digest.HexDigest();
}

}  // namespace support
