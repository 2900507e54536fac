#include <windows.h>

#include <cstring>

#include "common/file_handle.h"
#include "common/heap.h"
#include "common/legacy_texts.h"
#include "common/string.h"

namespace {
constexpr uint64_t kPieceSize = uint64_t{1} << 30;  // transfers are split at 1 GiB
constexpr DWORD kErrorNegativeSeek = 131;

HANDLE CreateAny(const char* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return CreateFileA(path, access, share, nullptr, disposition, flags, nullptr);
}
HANDLE CreateAny(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return CreateFileW(reinterpret_cast<const wchar_t*>(path), access, share, nullptr, disposition,
                     flags, nullptr);
}
}  // namespace

fileHandle::~fileHandle() {
  if (isOpen_) (void)Close(false);
  Free(path_);
  path_ = nullptr;
  Reset();
}

void fileHandle::Reset() {
  Free(path_);
  handle_ = 0;
  created_ = false;
  size_ = 0;
  mapping_ = 0;
  view_ = nullptr;
  mappedSize_ = 0;
  lastError_ = 0;
  path_ = nullptr;
  pathWide_ = false;
  deleteOnClose_ = false;
  isOpen_ = false;
}

void fileHandle::Record(uint32_t error) {
  if (lastError_ == 0) lastError_ = error;
}
void fileHandle::RecordLast() { Record(GetLastError()); }

void* fileHandle::OsHandle() const { return reinterpret_cast<HANDLE>(~handle_); }

Status fileHandle::Open(const char* path, bool write, uint32_t disposition, bool sequential,
                        bool map, uint64_t maxSize, Status tooLarge, bool deleteOnClose) {
  return OpenAny(path, write, disposition, sequential, map, maxSize, tooLarge, deleteOnClose);
}
Status fileHandle::Open(const char16_t* path, bool write, uint32_t disposition, bool sequential,
                        bool map, uint64_t maxSize, Status tooLarge, bool deleteOnClose) {
  return OpenAny(path, write, disposition, sequential, map, maxSize, tooLarge, deleteOnClose);
}

template <typename Ch>
Status fileHandle::OpenAny(const Ch* path, bool write, uint32_t disposition, bool sequential,
                           bool map, uint64_t maxSize, Status tooLarge, bool deleteOnClose) {
  if (handle_ != 0 || mapping_ != 0) return Status::Message(legacy_text::kFileHandleOpen);
  Reset();
  Status failure = Status::Code(
      disposition == kCreateNew || disposition == kCreateAlways ? E_ECREATE : E_EOPEN);

  size_t pathBytes = (TextLength(path) + 1) * sizeof(Ch);
  path_ = Allocate(pathBytes);
  if (path_ == nullptr) return Status::OutOfMemory();
  memcpy(path_, path, pathBytes);
  pathWide_ = sizeof(Ch) == 2;

  DWORD access = GENERIC_READ | (write ? GENERIC_WRITE : 0);
  DWORD share = write ? 0 : FILE_SHARE_READ;
  HANDLE file = CreateAny(path, access, share, disposition,
                          sequential ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
  DWORD createError = GetLastError();
  if (file == INVALID_HANDLE_VALUE) {
    Record(createError);
    return failure;
  }
  handle_ = ~reinterpret_cast<uintptr_t>(file);
  created_ = (disposition == kCreateAlways || disposition == kOpenAlways) &&
             createError != ERROR_ALREADY_EXISTS;
  deleteOnClose_ = deleteOnClose;

  if (!QuerySize(size_)) {
    (void)Close(!created_);
    return failure;
  }
  if (size_ > maxSize) {
    (void)Close(!created_);
    return tooLarge;
  }
  if (map && !Map(write)) {
    (void)Close(!created_);
    return failure;
  }
  isOpen_ = true;
  return Status::Success();
}

Status fileHandle::Close(bool keep) {
  bool ok = Unmap();
  if (handle_ != 0) {
    if (!CloseHandle(reinterpret_cast<HANDLE>(~handle_))) {
      RecordLast();
      ok = false;
    }
    if (deleteOnClose_ && !keep) {
      BOOL deleted = pathWide_ ? DeleteFileW(static_cast<const wchar_t*>(path_))
                               : DeleteFileA(static_cast<const char*>(path_));
      if (!deleted) {
        RecordLast();
        ok = false;
      }
    }
  }
  handle_ = 0;
  size_ = 0;
  deleteOnClose_ = false;
  created_ = false;
  Free(path_);
  path_ = nullptr;
  return ok ? Status::Success() : Status::Code(E_ECLOSE);
}

bool fileHandle::Map(bool write) {
  if (mapping_ != 0) return true;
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
  if (!SetEndOfFile(reinterpret_cast<HANDLE>(~handle_))) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::Flush() {
  if (!FlushFileBuffers(reinterpret_cast<HANDLE>(~handle_))) {
    RecordLast();
    return false;
  }
  return true;
}

bool fileHandle::FlushView() {
  if (mappedSize_ == 0 || view_ == nullptr) return true;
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
  if (!SetFileTime(reinterpret_cast<HANDLE>(~handle_), creation ? &c : nullptr,
                   lastAccess ? &a : nullptr, lastWrite ? &w : nullptr)) {
    RecordLast();
    return false;
  }
  return true;
}
