#include "platform/folder_name_index_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/code_page.h"

namespace platform::posix {
namespace {

// What the index may hold: beyond either bound the folders used least recently are forgotten
// (a name costs about a hundred bytes, so the names bound keeps it near 25 MiB at worst).
constexpr std::size_t kMaxIndexedFolders = 64;
constexpr std::size_t kMaxIndexedNames = std::size_t{1} << 18;

// The changes that add or take away a name; the folder's own removal ends its watch.
constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

std::atomic<uint64_t> g_folderReads{0};

// File names reach the system as UTF-8, whose lower-case mapping folds ASCII letters only.
std::string LowerCase(std::string_view name) { return ToLowerCodePage(name, kCodePageUtf8); }

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Reads the folder through and takes the first name that matches: what the index stands in
// for, and still the answer when several names share one lower-case form or the kernel gives
// no notifications.
std::string ScanFolderFor(const char* folder, std::string_view name) {
  ++g_folderReads;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder));
  if (!dir) {
    return {};
  }
  const std::string wanted = LowerCase(name);
  while (const dirent* entry = readdir(dir.get())) {
    if (std::strlen(entry->d_name) == wanted.size() && LowerCase(entry->d_name) == wanted) {
      return entry->d_name;
    }
  }
  return {};
}

bool SameTime(const timespec& left, const timespec& right) {
  return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

// The names of one folder that share one lower-case form: nearly always exactly one.
struct NameSlot {
  std::string first;
  std::vector<std::string> others;
};

// One folder's names. Adding a name it has or removing one it lacks changes nothing, so a
// notification that repeats what the folder read already showed does no harm.
class FolderIndex {
 public:
  explicit FolderIndex(int watch, const timespec& modified) : watch_(watch), modified_(modified) {}

  bool Add(const std::string& name) {
    NameSlot& slot = slots_[LowerCase(name)];
    if (slot.first.empty()) {
      slot.first = name;
      ++nameCount_;
      return true;
    }
    if (slot.first == name) {
      return false;
    }
    for (const std::string& other : slot.others) {
      if (other == name) {
        return false;
      }
    }
    slot.others.push_back(name);
    ++nameCount_;
    return true;
  }

  bool Remove(const std::string& name) {
    const auto found = slots_.find(LowerCase(name));
    if (found == slots_.end()) {
      return false;
    }
    NameSlot& slot = found->second;
    if (slot.first == name) {
      if (slot.others.empty()) {
        slots_.erase(found);
      } else {
        slot.first = std::move(slot.others.back());
        slot.others.pop_back();
      }
      --nameCount_;
      return true;
    }
    for (auto other = slot.others.begin(); other != slot.others.end(); ++other) {
      if (*other == name) {
        slot.others.erase(other);
        --nameCount_;
        return true;
      }
    }
    return false;
  }

  const NameSlot* Find(std::string_view name) const {
    const auto found = slots_.find(LowerCase(name));
    return found == slots_.end() ? nullptr : &found->second;
  }

  std::size_t nameCount() const { return nameCount_; }
  int watch() const { return watch_; }
  const timespec& modified() const { return modified_; }
  void set_modified(const timespec& modified) {
    modified_ = modified;
    changedSinceStamp_ = false;
  }
  bool changedSinceStamp() const { return changedSinceStamp_; }
  void NoteChange() { changedSinceStamp_ = true; }
  uint64_t lastUse() const { return lastUse_; }
  void set_lastUse(uint64_t use) { lastUse_ = use; }

 private:
  int watch_;
  // The folder's modification time when it was read or when a notification last explained a
  // change of it.
  timespec modified_;
  bool changedSinceStamp_ = false;
  uint64_t lastUse_ = 0;
  std::size_t nameCount_ = 0;
  std::unordered_map<std::string, NameSlot> slots_;
};

struct FolderKey {
  dev_t device;
  ino_t inode;
  bool operator<(const FolderKey& other) const {
    return device != other.device ? device < other.device : inode < other.inode;
  }
};

// Every folder's index and the one notification queue that keeps them current. The kernel
// queues a notification before the call that changed the folder returns, so reading the queue
// before each answer gives the folder as it is, however close together the changes come and
// whatever the file system's timestamp granularity.
class FolderNames {
 public:
  std::string Find(const std::string& folder, std::string_view name,
                   const struct stat* folderInfo) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const char* path = folder.empty() ? "." : folder.c_str();
    if (!OpenNotifications()) {
      return ScanFolderFor(path, name);
    }
    TakeNotifications();
    // A description taken before the notifications were read is as good: a change since then
    // was among them, and a time it moved on only makes the next question read the folder.
    struct stat info {};
    if (folderInfo != nullptr) {
      info = *folderInfo;
    } else if (stat(path, &info) != 0) {
      return {};
    }
    if (!S_ISDIR(info.st_mode)) {
      return {};
    }
    auto found = folders_.find(FolderKey{info.st_dev, info.st_ino});
    if (found != folders_.end() && !SameTime(found->second.modified(), info.st_mtim)) {
      if (found->second.changedSinceStamp()) {
        found->second.set_modified(info.st_mtim);
      } else {
        // Changed in a way no notification told of (a file system shared over the network).
        Forget(found, true);
        found = folders_.end();
      }
    }
    if (found == folders_.end()) {
      found = Read(path);
      if (found == folders_.end()) {
        return ScanFolderFor(path, name);
      }
    }
    found->second.set_lastUse(++useClock_);
    const NameSlot* slot = found->second.Find(name);
    if (slot == nullptr) {
      return {};
    }
    if (slot->others.empty()) {
      return slot->first;
    }
    // Only the folder itself knows which of several such names it lists first.
    return ScanFolderFor(path, name);
  }

 private:
  using Folders = std::map<FolderKey, FolderIndex>;

  bool OpenNotifications() {
    if (notifications_ < 0 && !notificationsFailed_) {
      notifications_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      notificationsFailed_ = notifications_ < 0;
    }
    return notifications_ >= 0;
  }

  void TakeNotifications() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t length = read(notifications_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) {
        continue;
      }
      if (length <= 0) {
        return;
      }
      std::size_t offset = 0;
      while (offset + sizeof(inotify_event) <= static_cast<std::size_t>(length)) {
        inotify_event event{};
        std::memcpy(&event, buffer + offset, sizeof event);
        const char* name = buffer + offset + sizeof event;
        Apply(event, std::string(name, strnlen(name, event.len)));
        offset += sizeof event + event.len;
      }
    }
  }

  void Apply(const inotify_event& event, const std::string& name) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      ForgetAll();
      return;
    }
    const auto watched = watches_.find(event.wd);
    if (watched == watches_.end()) {
      return;
    }
    const auto folder = folders_.find(watched->second);
    if ((event.mask & IN_IGNORED) != 0) {
      // The folder is gone (or its file system): so is the watch.
      Forget(folder, false);
      return;
    }
    if (name.empty()) {
      return;
    }
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
      totalNames_ += folder->second.Add(name) ? 1 : 0;
    } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
      totalNames_ -= folder->second.Remove(name) ? 1 : 0;
    }
    folder->second.NoteChange();
  }

  // Reads the folder at path into a new index, watched from before the read on, so that no
  // change after the read can go unseen; end() when it cannot be read or watched.
  Folders::iterator Read(const char* path) {
    const int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
      return folders_.end();
    }
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(descriptor));
    struct stat info {};
    if (!dir || fstat(descriptor, &info) != 0) {
      if (!dir) {
        close(descriptor);
      }
      return folders_.end();
    }
    // Through the open descriptor the watch lands on the very folder that is read, even if the
    // path meanwhile names another.
    const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
    int watch = inotify_add_watch(notifications_, opened.c_str(), kNameChanges);
    if (watch < 0 && errno == ENOENT) {
      watch = inotify_add_watch(notifications_, path, kNameChanges);
    }
    if (watch < 0) {
      return folders_.end();
    }
    if (const auto stale = watches_.find(watch); stale != watches_.end()) {
      Forget(folders_.find(stale->second), false);
    }
    ++g_folderReads;
    FolderIndex index(watch, info.st_mtim);
    while (const dirent* entry = readdir(dir.get())) {
      if (!IsDotEntry(entry->d_name)) {
        index.Add(entry->d_name);
      }
    }
    const FolderKey key{info.st_dev, info.st_ino};
    if (const auto old = folders_.find(key); old != folders_.end()) {
      Forget(old, old->second.watch() != watch);
    }
    const auto added = folders_.emplace(key, std::move(index)).first;
    watches_[watch] = key;
    totalNames_ += added->second.nameCount();
    KeepWithinBounds(key);
    return added;
  }

  void KeepWithinBounds(const FolderKey& keep) {
    while (folders_.size() > 1 &&
           (folders_.size() > kMaxIndexedFolders || totalNames_ > kMaxIndexedNames)) {
      auto oldest = folders_.end();
      for (auto folder = folders_.begin(); folder != folders_.end(); ++folder) {
        const bool kept = !(folder->first < keep) && !(keep < folder->first);
        if (!kept &&
            (oldest == folders_.end() || folder->second.lastUse() < oldest->second.lastUse())) {
          oldest = folder;
        }
      }
      Forget(oldest, true);
    }
  }

  void Forget(Folders::iterator folder, bool removeWatch) {
    if (folder == folders_.end()) {
      return;
    }
    const int watch = folder->second.watch();
    if (removeWatch) {
      inotify_rm_watch(notifications_, watch);
    }
    watches_.erase(watch);
    totalNames_ -= folder->second.nameCount();
    folders_.erase(folder);
  }

  void ForgetAll() {
    for (const auto& [key, index] : folders_) {
      inotify_rm_watch(notifications_, index.watch());
    }
    folders_.clear();
    watches_.clear();
    totalNames_ = 0;
  }

  std::mutex mutex_;
  int notifications_ = -1;
  bool notificationsFailed_ = false;
  Folders folders_;
  std::unordered_map<int, FolderKey> watches_;
  std::size_t totalNames_ = 0;
  uint64_t useClock_ = 0;
};

FolderNames& TheFolderNames() {
  // Never destroyed: another thread may still look a name up while the process exits.
  static FolderNames* names = new FolderNames;
  return *names;
}

}  // namespace

std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name,
                                  const struct stat* folderInfo) {
  return TheFolderNames().Find(folder, name, folderInfo);
}

uint64_t FolderReadsForLookups() { return g_folderReads.load(); }

}  // namespace platform::posix
