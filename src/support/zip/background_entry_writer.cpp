/*
 * Runs the file side of extraction on one worker thread fed by a mutex-guarded queue of jobs, so
 * jobs run strictly in the order the caller pushes them. The caller fills one byte buffer at a
 * time in Write and hands it over when it is full or at EndFile. The worker writes that buffer and
 * puts it back on the spare list. Write blocks on bufferFree_ once kBuffers buffers exist and none
 * is spare. A file entry must go BeginFile, any number of Writes, then EndFile. Finish queues a
 * stop job and joins, so every earlier job has run by the time it returns.
 */
#include "support/zip/background_entry_writer.h"

#include <algorithm>
#include <utility>

#include "support/zip/entry_file.h"
#include "support/zip/entry_path.h"
#include "support/zip/zip_result.h"

namespace support {
namespace {

// Bytes are handed over in pieces this large: few enough hand-overs and writes, and with
// kBuffers of them about 2 MiB in flight at most.
constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
constexpr std::size_t kBuffers = 8;

}  // namespace

BackgroundEntryWriter::BackgroundEntryWriter(std::string rootFolder, Finished finished)
    : rootFolder_(std::move(rootFolder)), finished_(std::move(finished)) {
  // thread_ is the last member, so the mutex, queue, root and callback all exist before Run starts
  // using them.
  thread_ = std::thread([this] { Run(); });
}

// A second Finish returns at once because the thread is no longer joinable, so an explicit Finish
// before destruction is harmless.
BackgroundEntryWriter::~BackgroundEntryWriter() { Finish(); }

void BackgroundEntryWriter::Push(Job job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  // Notifying after the lock is released lets the woken worker take the mutex without waiting on
  // this thread.
  jobReady_.notify_one();
}

void BackgroundEntryWriter::MakeFolder(const ArchiveEntry& entry) {
  Job job;
  job.kind = JobKind::kFolder;
  job.entry = entry;
  Push(std::move(job));
}

void BackgroundEntryWriter::BeginFile(const ArchiveEntry& entry, std::string_view target) {
  Job job;
  job.kind = JobKind::kBeginFile;
  job.entry = entry;
  job.target = target;
  Push(std::move(job));
}

void BackgroundEntryWriter::HandOverBytes() {
  Job job;
  job.kind = JobKind::kBytes;
  // The job now owns the buffer; the worker returns it to spare_ once its bytes are written.
  job.bytes = std::move(filling_);
  filling_ = {};
  Push(std::move(job));
}

void BackgroundEntryWriter::Write(const uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    // With no buffer in hand, a spare one is reused or, while fewer than kBuffers exist, a new one
    // is made; otherwise the caller waits for the worker to return one.
    if (filling_.capacity() == 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      bufferFree_.wait(lock, [this] { return !spare_.empty() || buffersMade_ < kBuffers; });
      if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
      } else {
        // The count is raised under the lock, and the allocation is done after releasing it so the
        // worker is not held up.
        ++buffersMade_;
        lock.unlock();
        filling_.reserve(kBufferSize);
      }
    }
    // Copies as much as fits: with 100 bytes of room and count 300, piece is 100, the full buffer
    // is handed over, and the loop continues with 200.
    const std::size_t piece = std::min(count, kBufferSize - filling_.size());
    filling_.insert(filling_.end(), bytes, bytes + piece);
    bytes += piece;
    count -= piece;
    if (filling_.size() == kBufferSize) {
      HandOverBytes();
    }
  }
}

void BackgroundEntryWriter::EndFile(bool bodyComplete) {
  // A partial last buffer goes out before the end job, so every byte is written before the file is
  // closed.
  if (!filling_.empty()) {
    HandOverBytes();
  }
  Job job;
  job.kind = JobKind::kEndFile;
  job.bodyComplete = bodyComplete;
  Push(std::move(job));
}

void BackgroundEntryWriter::Report(const ArchiveEntry& entry, uint32_t result) {
  Job job;
  job.kind = JobKind::kReport;
  job.entry = entry;
  job.result = result;
  Push(std::move(job));
}

void BackgroundEntryWriter::Finish() {
  if (!thread_.joinable()) {
    return;
  }
  // A default Job is kStop; it queues behind all earlier jobs, so Run returns only after they are
  // done.
  Push(Job{});
  thread_.join();
}

void BackgroundEntryWriter::Run() {
  EntryFile file;
  bool fileOpen = false;
  ArchiveEntry current;
  std::string currentTarget;
  std::string lastTargetFolder;
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      jobReady_.wait(lock, [this] { return !jobs_.empty(); });
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    switch (job.kind) {
      case JobKind::kStop:
        return;
      case JobKind::kFolder:
        EnsureFolderPath(rootFolder_, job.entry.name);
        finished_(job.entry, kZipOk);
        break;
      case JobKind::kBeginFile:
        current = job.entry;
        currentTarget = std::move(job.target);
        PrepareTargetFolder(rootFolder_, lastTargetFolder, currentTarget);
        // If the open fails, the following byte jobs are dropped but their buffers still return to
        // spare_, and EndFile reports kZipNoFile.
        fileOpen = file.Open(currentTarget);
        break;
      case JobKind::kBytes:
        if (fileOpen) {
          file.Write(job.bytes.data(), job.bytes.size());
        }
        // clear keeps the buffer's capacity, so it can be filled again without a new allocation.
        job.bytes.clear();
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          spare_.push_back(std::move(job.bytes));
        }
        bufferFree_.notify_one();
        break;
      case JobKind::kEndFile: {
        const uint32_t result = fileOpen ? file.Close(current, job.bodyComplete) : kZipNoFile;
        fileOpen = false;
        // Only a file that was opened updates lastTargetFolder, so a failed open never lets a
        // later file skip its folder creation.
        if (result != kZipNoFile) {
          lastTargetFolder = TargetFolder(currentTarget);
        }
        finished_(current, result);
        break;
      }
      case JobKind::kReport:
        finished_(job.entry, job.result);
        break;
    }
  }
}

}  // namespace support
