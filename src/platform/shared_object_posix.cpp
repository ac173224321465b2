#include "platform/shared_object_posix.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"

namespace platform::posix {
namespace {

// Liveness: every holder keeps a shared lock on the first byte; a new object is set up under
// the exclusive lock, which joiners wait for. Open-file-description locks go with the last
// descriptor, so a process that dies lets go of its objects at once.
bool LockFirstByte(int descriptor, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

// Whether the name still leads to the object open on the descriptor: a last holder may have
// removed it between our open and our lock.
bool NameLeadsTo(const std::string& shmName, int descriptor) {
  struct stat byName {};
  struct stat byDescriptor {};
  const std::string path = "/dev/shm" + shmName;
  return stat(path.c_str(), &byName) == 0 && fstat(descriptor, &byDescriptor) == 0 &&
         byName.st_dev == byDescriptor.st_dev && byName.st_ino == byDescriptor.st_ino;
}

constexpr int kAttachAttempts = 16;

}  // namespace

SharedObject::Opened SharedObject::Attach(const std::string& shmName, std::size_t size,
                                          bool create) {
  Close();
  for (int attempt = 0; attempt < kAttachAttempts; ++attempt) {
    const int descriptor =
        shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (descriptor < 0) {
      SetLastError(errno == ENOENT ? kErrorFileNotFound : ErrorFromErrno(errno));
      return Opened::Failed;
    }
    bool alone = LockFirstByte(descriptor, F_WRLCK, false);
    if (!alone && !LockFirstByte(descriptor, F_RDLCK, true)) {
      SetLastErrorFromErrno();
      close(descriptor);
      return Opened::Failed;
    }
    if (!NameLeadsTo(shmName, descriptor)) {
      close(descriptor);
      continue;
    }
    // Every holder we waited for may have gone meanwhile: then what they left is stale too.
    alone = alone || LockFirstByte(descriptor, F_WRLCK, false);
    name_ = shmName;
    descriptor_ = descriptor;
    if (alone) {
      if (!create) {
        // Nobody holds it: a crashed holder's leftover, which counts as absent.
        close(descriptor);
        descriptor_ = -1;
        SetLastError(kErrorFileNotFound);
        return Opened::Failed;
      }
      if (ftruncate(descriptor, 0) != 0 || ftruncate(descriptor, static_cast<off_t>(size)) != 0 ||
          !Map(size)) {
        SetLastErrorFromErrno();
        Close();
        return Opened::Failed;
      }
      return Opened::Created;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || info.st_size <= 0 ||
        !Map(static_cast<std::size_t>(info.st_size))) {
      SetLastError(kErrorInvalidHandle);
      close(descriptor);
      descriptor_ = -1;
      return Opened::Failed;
    }
    return Opened::Existing;
  }
  SetLastError(kErrorSharingViolation);
  return Opened::Failed;
}

void SharedObject::FinishCreation() { LockFirstByte(descriptor_, F_RDLCK, false); }

bool SharedObject::Map(std::size_t size) {
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor_, 0);
  if (view == MAP_FAILED) {
    return false;
  }
  view_ = view;
  size_ = size;
  return true;
}

void SharedObject::Close() {
  if (view_ != nullptr) {
    munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
  }
  if (descriptor_ >= 0) {
    // The last holder takes the name away, as Windows drops an object with its last handle.
    if (LockFirstByte(descriptor_, F_WRLCK, false) && NameLeadsTo(name_, descriptor_)) {
      shm_unlink(name_.c_str());
    }
    close(descriptor_);
    descriptor_ = -1;
  }
}

}  // namespace platform::posix
