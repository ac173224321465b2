#include "support/zip/entry_file.h"

#include <cstdio>

#include "platform/paths.h"
#include "support/zip/entry_path.h"
#include "support/zip/zip_result.h"

namespace support {
namespace {

const platform::FileTime* TimeOrNone(const platform::FileTime& time) {
  return time != 0 ? &time : nullptr;
}

}  // namespace

std::string CurrentFolderAsRoot() {
  std::string root = platform::GetCurrentFolder();
  if (!root.empty() && !platform::IsPathSeparator(root.back())) {
    root.push_back(platform::kPathSeparator);
  }
  return root;
}

std::string_view TargetFolder(std::string_view target) {
  const std::size_t separator = FindLastPathSeparator(target);
  return separator == std::string_view::npos ? std::string_view() : target.substr(0, separator);
}

void PrepareTargetFolder(std::string_view root, std::string_view lastTargetFolder,
                         std::string_view target) {
  const std::string_view folder = TargetFolder(target);
  if (!folder.empty() && folder != lastTargetFolder && !IsUnsafeEntryName(folder)) {
    EnsureFolderPath(root, folder);
  }
}

bool EntryFile::Open(std::string_view target) {
  target_ = target;
  written_ = true;
  file_ = platform::OpenFile(target, "wb");
  if (!file_) {
    return false;
  }
  // Every piece goes out in one write of its own; a stream buffer would only split it. Should
  // the switch fail, writing merely stays buffered.
  static_cast<void>(std::setvbuf(file_.get(), nullptr, _IONBF, 0));
  return true;
}

bool EntryFile::Write(const uint8_t* bytes, std::size_t count) {
  written_ = written_ && std::fwrite(bytes, 1, count, file_.get()) == count;
  return written_;
}

uint32_t EntryFile::Close(const ArchiveEntry& entry, bool bodyComplete) {
  uint32_t result = bodyComplete && written_ ? kZipOk : kZipWriteFailed;
  if (std::fflush(file_.get()) != 0 || std::ferror(file_.get()) != 0) {
    result = kZipWriteFailed;
  }
  file_.reset();
  if (result == kZipOk) {
    platform::SetFileTimes(target_, TimeOrNone(entry.creationTime), TimeOrNone(entry.accessTime),
                           TimeOrNone(entry.modificationTime));
  }
  // Plain files need no call; anything else (read-only above all) is applied once the bytes are
  // in, since a read-only file could not be written.
  if (entry.attributes != platform::kAttributeNormal) {
    platform::SetAttributes(target_, entry.attributes);
  }
  return result;
}

}  // namespace support
