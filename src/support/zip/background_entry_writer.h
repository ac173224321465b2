#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/zip/archive_entry.h"

namespace support {

// Does the file side of extracting entries (folders, files, bytes, times, attributes) on a
// thread of its own, strictly in the order it was handed the work, while the caller inflates
// the next bytes: the two halves of an extraction then share the machine's cores. The bytes in
// flight are bounded, so memory stays flat however large the entries are.
class BackgroundEntryWriter {
 public:
  // Called on the writer's thread once per entry, in order, with its extraction result.
  using Finished = std::function<void(const ArchiveEntry& entry, uint32_t result)>;

  BackgroundEntryWriter(std::string rootFolder, Finished finished);
  // Waits until every entry handed over is done.
  ~BackgroundEntryWriter();
  BackgroundEntryWriter(const BackgroundEntryWriter&) = delete;
  BackgroundEntryWriter& operator=(const BackgroundEntryWriter&) = delete;

  // A directory entry: its folders below the root.
  void MakeFolder(const ArchiveEntry& entry);
  // A file entry: BeginFile, its bytes through Write, then EndFile with whether the body was
  // read whole.
  void BeginFile(const ArchiveEntry& entry, std::string_view target);
  void Write(const uint8_t* bytes, std::size_t count);
  void EndFile(bool bodyComplete);
  // An entry that needs no file work, with its result.
  void Report(const ArchiveEntry& entry, uint32_t result);
  // Waits until every entry handed over is done.
  void Finish();

 private:
  enum class JobKind { kFolder, kBeginFile, kBytes, kEndFile, kReport, kStop };
  struct Job {
    JobKind kind = JobKind::kStop;
    ArchiveEntry entry;
    std::string target;
    std::vector<uint8_t> bytes;
    uint32_t result = 0;
    bool bodyComplete = false;
  };

  void Push(Job job);
  void HandOverBytes();
  void Run();

  const std::string rootFolder_;
  const Finished finished_;
  std::mutex mutex_;
  std::condition_variable jobReady_;
  std::condition_variable bufferFree_;
  std::deque<Job> jobs_;
  // Byte buffers not in use; at most kBuffers exist, so a slow disk makes the caller wait.
  std::vector<std::vector<uint8_t>> spare_;
  std::size_t buffersMade_ = 0;
  std::vector<uint8_t> filling_;
  std::thread thread_;
};

}  // namespace support
