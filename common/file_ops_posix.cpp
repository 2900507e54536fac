#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_ops.h"
#include "common/string.h"

namespace fileops {
namespace {

// Syncs the folder that holds `path`, so that a rename in it is on the disk.
bool SyncFolderOf(const char* path) {
  String folder;
  const char* slash = strrchr(path, '/');
  Status made = slash == nullptr ? folder.Append(".") : slash == path ? folder.Append("/")
                                                                       : folder.Append(path, uint64_t(slash - path));
  if (made.failed()) return false;
  int fd = open(folder.CStr(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0 || errno == EINVAL;  // a file system without it has nothing to sync
  close(fd);
  return synced;
}

}  // namespace

bool RemoveFile(const PathChar* path) { return unlink(path) == 0; }

bool RemoveFolder(const PathChar* path) { return rmdir(path) == 0; }

bool IsFolder(const PathChar* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsReadOnly(const PathChar* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

uint32_t LastError() { return errno == ENOMEM ? kOsErrorNotEnoughMemory : static_cast<uint32_t>(errno); }

bool IsAlreadyExists(uint32_t error) { return error == EEXIST; }

bool ReplaceWith(const PathChar* copy, const PathChar* image) {
  struct stat info;
  if (stat(image, &info) == 0) {
    if (chmod(copy, info.st_mode & 07777) != 0) return false;
    // Keeping the owner needs the right to give files away; without it the
    // copy stays the caller's, as a file the caller writes anew would be.
    (void)chown(copy, info.st_uid, info.st_gid);
    timespec times[2] = {info.st_atim, {0, UTIME_NOW}};
    (void)utimensat(AT_FDCWD, copy, times, 0);
  }
  return rename(copy, image) == 0 && SyncFolderOf(image);
}

}  // namespace fileops
