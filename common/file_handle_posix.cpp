/*
 * Carries out the file operations with POSIX calls on the descriptor held, complemented, in
 * handle_. Opening takes regular files only and puts an advisory lock on them, which closing the
 * descriptor releases. A failing call leaves its reason in errno, which is recorded at once,
 * before another call can change it. Reads, writes and SetEnd work at the descriptor's file
 * position, which the seeks move; the mapped view does not depend on that position. File times are
 * converted between timespec and 100-ns units on the way in and out.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/dos_time.h"
#include "common/file_handle.h"
#include "common/heap.h"
#include "common/string.h"
#include "common/utf.h"

namespace {

constexpr uint64_t kPieceSize = uint64_t{1} << 30;  // transfers are split at 1 GiB

uint32_t ErrorCode(int error) { return error == ENOMEM ? kOsErrorNotEnoughMemory : static_cast<uint32_t>(error); }

// Undoes the complement: descriptor 3 is stored as ~3 and comes back as 3, while a stored 0 gives
// -1, which is no valid descriptor.
int Descriptor(uintptr_t handle) { return static_cast<int>(~handle); }

// A second is 10,000,000 units, so 1.5 s after the Unix epoch adds 15,000,000; nanoseconds below a
// full 100 are dropped.
uint64_t ToFileTime(const timespec& time) {
  return static_cast<uint64_t>(kUnixEpochAsFileTime + int64_t{time.tv_sec} * 10000000 + time.tv_nsec / 100);
}

timespec FromFileTime(uint64_t value) {
  int64_t since = static_cast<int64_t>(value) - kUnixEpochAsFileTime;
  int64_t seconds = since / 10000000, rest = since % 10000000;
  // Division truncates toward zero, but tv_nsec must not be negative. One unit before the Unix
  // epoch gives seconds 0 and rest -1, which become -1 s and 999,999,900 ns.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  timespec time;
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(rest * 100);
  return time;
}

// kOpenAlways would fall into the default case and create nothing, so OpenSystem splits it into
// two calls with other dispositions. O_CLOEXEC keeps the descriptor from programs the process
// starts.
int OpenFlags(bool write, uint32_t disposition) {
  int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (disposition) {
    case kCreateNew: return flags | O_CREAT | O_EXCL;
    case kCreateAlways: return flags | O_CREAT | O_TRUNC;
    default: return flags;
  }
}

}  // namespace

void fileHandle::RecordLast() { Record(ErrorCode(errno)); }

void* fileHandle::OsHandle() const { return reinterpret_cast<void*>(~handle_); }

Status fileHandle::KeepPath(const char* path) {
  size_t bytes = strlen(path) + 1;
  path_ = Allocate(bytes);
  if (path_ == nullptr) return Status::OutOfMemory();
  memcpy(path_, path, bytes);
  return Status::Success();
}

// The file system takes UTF-8 names.
Status fileHandle::KeepPath(const char16_t* path) {
  String utf8;
  Status converted = AppendUtf8(utf8, path);
  return converted.ok() ? KeepPath(utf8.CStr()) : converted;
}

bool fileHandle::OpenSystem(const FileOptions& options) {
  const char* path = static_cast<const char*>(path_);
  // Opened without blocking, so that a named pipe or a device under an image's
  // name cannot hold the caller: only regular files are taken.
  int fd = -1;
  // The exclusive attempt tells a new file from one that was there, which O_CREAT alone does not
  // reveal; EEXIST leads to a second open that creates nothing.
  if (options.disposition == kOpenAlways) {
    fd = open(path, OpenFlags(options.write, kCreateNew), 0666);
    created_ = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = open(path, OpenFlags(options.write, kOpenExisting));
  } else {
    fd = open(path, OpenFlags(options.write, options.disposition), 0666);
  }
  if (fd < 0) {
    RecordLast();
    return false;
  }
  // Stored before the checks below, so that OpenAny finds a nonzero handle_ and closes the
  // descriptor when one of them fails.
  handle_ = ~static_cast<uintptr_t>(fd);
  struct stat info;
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular) Record(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  // An image held for writing is not to be changed by another opening meanwhile
  // (as the system's sharing rules keep it on Windows): the lock is advisory,
  // kept by every opening through this class.
  bool locked = !regular || flock(fd, (options.write ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  // Only EWOULDBLOCK, a conflicting lock, refuses the file; a file system that does not support
  // flock is let through.
  if (regular && !locked) RecordLast();
  // Returns the descriptor to blocking mode, since O_NONBLOCK was needed only for the open itself.
  if (!regular || !locked || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    if (regular && locked) RecordLast();
    return false;
  }
  if (Has(options.flags, FileFlag::Sequential)) (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool fileHandle::CloseSystem() {
  if (close(Descriptor(handle_)) == 0) return true;
  RecordLast();
  return false;
}

bool fileHandle::DeletePath() {
  if (unlink(static_cast<const char*>(path_)) == 0) return true;
  RecordLast();
  return false;
}

bool fileHandle::Map(bool write) {
  if (mapping_ != 0) return true;
  if (!QuerySize(mappedSize_)) return false;
  if (mappedSize_ == 0) {
    // An empty file cannot be mapped: mark it instead.
    mapping_ = kEmptyMarker;
    view_ = reinterpret_cast<uint8_t*>(kEmptyMarker);
    return true;
  }
  // Possible where size_t has 32 bits: the cast for mmap would cut the length short.
  if (mappedSize_ > SIZE_MAX) {
    Record(ENOMEM);
    mappedSize_ = 0;
    return false;
  }
  void* view = mmap(nullptr, static_cast<size_t>(mappedSize_), PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED,
                    Descriptor(handle_), 0);
  if (view == MAP_FAILED) {
    RecordLast();
    mappedSize_ = 0;
    return false;
  }
  view_ = static_cast<uint8_t*>(view);
  // mmap gives no separate mapping handle, so the view's address serves as the nonzero sign that a
  // mapping exists.
  mapping_ = reinterpret_cast<uintptr_t>(view);
  return true;
}

bool fileHandle::Unmap() {
  if (mapping_ == 0) return true;
  bool ok = true;
  // The empty-file marker goes with mappedSize_ 0, so its address 1 is not passed to munmap.
  if (mappedSize_ != 0 && munmap(view_, static_cast<size_t>(mappedSize_)) != 0) {
    RecordLast();
    ok = false;
  }
  view_ = nullptr;
  mapping_ = 0;
  mappedSize_ = 0;
  return ok;
}

bool fileHandle::QuerySize(uint64_t& out) {
  struct stat info;
  if (fstat(Descriptor(handle_), &info) != 0) {
    RecordLast();
    out = 0;
    return false;
  }
  out = static_cast<uint64_t>(info.st_size);
  return true;
}

// Succeeds only when all `count` bytes have arrived. One call may return fewer than asked, so the
// loop advances by `done`; 2.5 GiB takes at least three calls. A call interrupted by a signal
// before it moved data is repeated.
bool fileHandle::Read(void* buffer, uint64_t count) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (count != 0) {
    size_t piece = static_cast<size_t>(count < kPieceSize ? count : kPieceSize);
    ssize_t done = read(Descriptor(handle_), at, piece);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;  // the file ended before the bytes asked for
      RecordLast();
      return false;
    }
    at += done;
    count -= static_cast<uint64_t>(done);
  }
  return true;
}

bool fileHandle::Write(const void* buffer, uint64_t count) {
  const auto* at = static_cast<const uint8_t*>(buffer);
  while (count != 0) {
    size_t piece = static_cast<size_t>(count < kPieceSize ? count : kPieceSize);
    ssize_t done = write(Descriptor(handle_), at, piece);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A write that returns 0 sets no errno, so a full disk is recorded rather than a stale code.
      if (done == 0) errno = ENOSPC;
      RecordLast();
      return false;
    }
    at += done;
    count -= static_cast<uint64_t>(done);
  }
  return true;
}

bool fileHandle::Seek(int64_t offset) {
  if (offset < 0) {
    Record(EINVAL);
    return false;
  }
  if (lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::SeekToEnd() {
  if (lseek(Descriptor(handle_), 0, SEEK_END) < 0) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::SetEnd() {
  // ftruncate needs a length, so the current position is read first, by a seek of 0 bytes that
  // does not move it.
  off_t at = lseek(Descriptor(handle_), 0, SEEK_CUR);
  if (at < 0 || ftruncate(Descriptor(handle_), at) != 0) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::Flush() {
  if (fsync(Descriptor(handle_)) != 0) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::FlushView() {
  // Nothing mapped, or an empty file: there are no pages to write, which counts as success.
  if (mappedSize_ == 0 || view_ == nullptr) return true;
  if (msync(view_, static_cast<size_t>(mappedSize_), MS_SYNC) != 0) {
    RecordLast();
    return false;
  }
  return true;
}

// Ranges never written stay unallocated on the file systems that allow it.
void fileHandle::MakeSparse() {}

// There is no creation time to read: it is given as 0 (none).
bool fileHandle::GetTimes(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) {
  struct stat info;
  if (fstat(Descriptor(handle_), &info) != 0) {
    RecordLast();
    return false;
  }
  if (creation) *creation = 0;
  if (lastAccess) *lastAccess = ToFileTime(info.st_atim);
  if (lastWrite) *lastWrite = ToFileTime(info.st_mtim);
  return true;
}

// A creation time cannot be set here; it is left out.
bool fileHandle::SetTimes(const uint64_t*, const uint64_t* lastAccess, const uint64_t* lastWrite) {
  if (lastAccess == nullptr && lastWrite == nullptr) return true;
  timespec times[2];
  // UTIME_OMIT tells futimens to leave that time as it is, which gives a null pointer its meaning.
  times[0] = lastAccess ? FromFileTime(*lastAccess) : timespec{0, UTIME_OMIT};
  times[1] = lastWrite ? FromFileTime(*lastWrite) : timespec{0, UTIME_OMIT};
  if (futimens(Descriptor(handle_), times) != 0) {
    RecordLast();
    return false;
  }
  return true;
}
