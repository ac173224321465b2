/*
 * Holds the last result in one atomic shared by every thread; the setter returns its argument.
 */
#include "support/zip/zip_result.h"

#include <atomic>

namespace support {
namespace {

std::atomic<uint32_t> lastZipResult{kZipOk};

}  // namespace

uint32_t GetLastZipResult() { return lastZipResult.load(); }

uint32_t SetLastZipResult(uint32_t result) {
  lastZipResult.store(result);
  return result;
}

}  // namespace support
