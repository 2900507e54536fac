/*
 * Carries out the file operations with Win32 calls on the handle held, complemented, in handle_.
 * The path is kept in the width it was given in, and that choice decides between the ANSI and the
 * wide calls for both opening and deleting. Mapping takes two system objects, a mapping handle and
 * a view, which are released together. Error codes come from GetLastError, which the next system
 * call may overwrite, so they are read straight after the call that failed.
 */
#include <windows.h>

#include <cstring>

#include "common/file_handle.h"
#include "common/heap.h"
#include "common/string.h"

namespace {
constexpr uint64_t kPieceSize = uint64_t{1} << 30;  // transfers are split at 1 GiB
constexpr DWORD kErrorNegativeSeek = 131;


template <typename Ch>
Status KeepPathCopy(const Ch* path, void** out) {
  // Counts the terminator and the character width: a UTF-16 path of 3 units takes (3 + 1) * 2 = 8
  // bytes.
  size_t bytes = (TextLength(path) + 1) * sizeof(Ch);
  *out = Allocate(bytes);
  if (*out == nullptr) return Status::OutOfMemory();
  memcpy(*out, path, bytes);
  return Status::Success();
}
}  // namespace

void fileHandle::RecordLast() { Record(GetLastError()); }

void* fileHandle::OsHandle() const { return reinterpret_cast<HANDLE>(~handle_); }

// The path as given: CreateFileA takes ANSI text in the code page the host uses.
Status fileHandle::KeepPath(const char* path) {
  pathWide_ = false;
  return KeepPathCopy(path, &path_);
}

Status fileHandle::KeepPath(const char16_t* path) {
  // OpenSystem and DeletePath cast path_ by this flag, so it must match the type of the text
  // copied here.
  pathWide_ = true;
  return KeepPathCopy(path, &path_);
}

bool fileHandle::OpenSystem(const FileOptions& options) {
  DWORD access = GENERIC_READ | (options.write ? GENERIC_WRITE : 0);
  DWORD share = options.write ? 0 : FILE_SHARE_READ;
  DWORD flags = Has(options.flags, FileFlag::Sequential) ? FILE_FLAG_SEQUENTIAL_SCAN : 0;
  HANDLE file = pathWide_ ? CreateFileW(static_cast<const wchar_t*>(path_), access, share, nullptr,
                                        options.disposition, flags, nullptr)
                          : CreateFileA(static_cast<const char*>(path_), access, share, nullptr,
                                        options.disposition, flags, nullptr);
  // Read at once, on success too: when CREATE_ALWAYS or OPEN_ALWAYS finds an existing file,
  // CreateFile succeeds and leaves ERROR_ALREADY_EXISTS here.
  DWORD createError = GetLastError();
  if (file == INVALID_HANDLE_VALUE) {
    Record(createError);
    return false;
  }
  // INVALID_HANDLE_VALUE is all ones, so its complement would be the 0 that stands for "none"; it
  // has been turned away above.
  handle_ = ~reinterpret_cast<uintptr_t>(file);
  created_ = (options.disposition == kCreateAlways || options.disposition == kOpenAlways) &&
             createError != ERROR_ALREADY_EXISTS;
  return true;
}

bool fileHandle::CloseSystem() {
  if (CloseHandle(reinterpret_cast<HANDLE>(~handle_))) return true;
  RecordLast();
  return false;
}

bool fileHandle::DeletePath() {
  BOOL deleted =
      pathWide_ ? DeleteFileW(static_cast<const wchar_t*>(path_)) : DeleteFileA(static_cast<const char*>(path_));
  if (deleted) return true;
  RecordLast();
  return false;
}

bool fileHandle::Map(bool write) {
  if (mapping_ != 0) return true;
  // Starts from the size known since opening and asks the system again at most once: when that
  // size is 0, as the file may have grown, or when the mapping call fails, as it may have become
  // empty. A size still 0 after the second look leads to the marker; a second mapping failure
  // leaves the loop as an error.
  mappedSize_ = size_;
  bool sizeReadAgain = false;
  HANDLE mapping = nullptr;
  for (;;) {
    if (mappedSize_ == 0) {
      if (!sizeReadAgain) {
        sizeReadAgain = true;
        if (!QuerySize(mappedSize_)) return false;
        continue;
      }
      // An empty file cannot be mapped by the system: mark it instead.
      mapping_ = kEmptyMarker;
      view_ = reinterpret_cast<uint8_t*>(kEmptyMarker);
      return true;
    }
    // A maximum size of 0, 0 stands for the current size of the file, which is why the system
    // refuses an empty one.
    mapping = CreateFileMappingW(reinterpret_cast<HANDLE>(~handle_), nullptr,
                                 write ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr && !sizeReadAgain) {
      sizeReadAgain = true;
      if (!QuerySize(mappedSize_)) return false;
      continue;
    }
    break;
  }
  if (mapping != nullptr) {
    mapping_ = reinterpret_cast<uintptr_t>(mapping);
    view_ = static_cast<uint8_t*>(
        MapViewOfFile(mapping, write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0));
  }
  // The error is recorded before Unmap, whose own calls could replace it. When only the view
  // failed, Unmap closes the mapping handle already stored in mapping_.
  if (mapping == nullptr || view_ == nullptr) {
    RecordLast();
    (void)Unmap();
    return false;
  }
  return true;
}

bool fileHandle::Unmap() {
  if (mapping_ == 0) return true;
  bool ok = true;
  // With the empty-file marker mappedSize_ is 0, so neither the address 1 nor the handle value 1
  // reaches the system. The mapping handle is closed even if unmapping the view failed.
  if (mappedSize_ != 0 && view_ != nullptr && !UnmapViewOfFile(view_)) {
    RecordLast();
    ok = false;
  }
  view_ = nullptr;
  if (mappedSize_ != 0 && !CloseHandle(reinterpret_cast<HANDLE>(mapping_))) {
    RecordLast();
    ok = false;
  }
  mapping_ = 0;
  mappedSize_ = 0;
  return ok;
}

bool fileHandle::QuerySize(uint64_t& out) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(~handle_), &size)) {
    RecordLast();
    out = 0;
    return false;
  }
  out = static_cast<uint64_t>(size.QuadPart);
  return true;
}

// ReadFile counts in 32 bits, so larger requests go in pieces of 1 GiB: 2.5 GiB takes three calls.
// At the end of a file it succeeds with fewer bytes, hence the test of `done`; a short piece makes
// the whole read fail.
bool fileHandle::Read(void* buffer, uint64_t count) {
  auto* at = static_cast<uint8_t*>(buffer);
  while (count != 0) {
    DWORD piece = static_cast<DWORD>(count < kPieceSize ? count : kPieceSize);
    DWORD done = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(~handle_), at, piece, &done, nullptr) || done != piece) {
      RecordLast();
      return false;
    }
    at += piece;
    count -= piece;
  }
  return true;
}

bool fileHandle::Write(const void* buffer, uint64_t count) {
  const auto* at = static_cast<const uint8_t*>(buffer);
  while (count != 0) {
    DWORD piece = static_cast<DWORD>(count < kPieceSize ? count : kPieceSize);
    DWORD done = 0;
    // A piece written only in part is not continued: the call returns false, with the bytes
    // already written left in the file.
    if (!WriteFile(reinterpret_cast<HANDLE>(~handle_), at, piece, &done, nullptr) ||
        done != piece) {
      RecordLast();
      return false;
    }
    at += piece;
    count -= piece;
  }
  return true;
}

bool fileHandle::Seek(int64_t offset) {
  if (offset < 0) {
    // Caught before the system call and recorded under a fixed code, as no failing call has set
    // one.
    Record(kErrorNegativeSeek);
    return false;
  }
  LARGE_INTEGER to;
  to.QuadPart = offset;
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(~handle_), to, nullptr, FILE_BEGIN)) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::SeekToEnd() {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(~handle_), zero, nullptr, FILE_END)) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::SetEnd() {
  // Uses the handle's current file position as the new end, so the caller seeks there first.
  if (!SetEndOfFile(reinterpret_cast<HANDLE>(~handle_))) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::Flush() {
  // FlushFileBuffers needs a handle with write access, so this fails on a file opened for reading
  // only.
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(~handle_))) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::FlushView() {
  if (mappedSize_ == 0 || view_ == nullptr) return true;
  // A length of 0 means from view_ to the end of the mapping. The call does not wait for the disk
  // to finish; Flush does that.
  if (!FlushViewOfFile(view_, 0)) {
    RecordLast();
    return false;
  }
  return true;
}

void fileHandle::MakeSparse() {
  constexpr DWORD kSetSparse = 0x000900C4;  // FSCTL_SET_SPARSE
  DWORD returned = 0;
  (void)DeviceIoControl(reinterpret_cast<HANDLE>(~handle_), kSetSparse, nullptr, 0, nullptr, 0, &returned, nullptr);
}

namespace {
// Splits the value into two 32-bit halves: 0x100000002 gives high 1 and low 2. FromFileTime below
// joins them again.
FILETIME ToFileTime(uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}
uint64_t FromFileTime(const FILETIME& time) {
  return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}
}  // namespace

bool fileHandle::GetTimes(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) {
  FILETIME c, a, w;
  if (!GetFileTime(reinterpret_cast<HANDLE>(~handle_), &c, &a, &w)) {
    RecordLast();
    return false;
  }
  if (creation) *creation = FromFileTime(c);
  if (lastAccess) *lastAccess = FromFileTime(a);
  if (lastWrite) *lastWrite = FromFileTime(w);
  return true;
}

bool fileHandle::SetTimes(const uint64_t* creation, const uint64_t* lastAccess,
                          const uint64_t* lastWrite) {
  FILETIME c, a, w;
  if (creation) c = ToFileTime(*creation);
  if (lastAccess) a = ToFileTime(*lastAccess);
  if (lastWrite) w = ToFileTime(*lastWrite);
  // A time whose pointer is null was left unset above; passing nullptr for it keeps it from being
  // read and leaves the file's own time unchanged.
  if (!SetFileTime(reinterpret_cast<HANDLE>(~handle_), creation ? &c : nullptr,
                   lastAccess ? &a : nullptr, lastWrite ? &w : nullptr)) {
    RecordLast();
    return false;
  }
  return true;
}
