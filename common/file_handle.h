// The one class through which the plug-ins open, map, read, write, close and
// delete files. An all-zero object is a valid closed handle: the OS handle is
// kept complemented, so that zero means "none".
#pragma once
#include <cstdint>

#include "common/status.h"

// CreateFile creation dispositions.
enum Disposition : uint32_t {
  kCreateNew = 1,
  kCreateAlways = 2,
  kOpenExisting = 3,
  kOpenAlways = 4,
};

constexpr uint64_t kNoSizeLimit = ~uint64_t{0};

class fileHandle {
 public:
  fileHandle() = default;
  fileHandle(const fileHandle&) = delete;
  fileHandle& operator=(const fileHandle&) = delete;
  ~fileHandle();

  // Opens `path` (ANSI or UTF-16). A failure is coded 16 for CREATE_NEW and
  // CREATE_ALWAYS, else 15; a file above `maxSize` gives `tooLarge` unchanged.
  Status Open(const char* path, bool write, uint32_t disposition, bool sequential, bool map,
              uint64_t maxSize, Status tooLarge, bool deleteOnClose);
  Status Open(const char16_t* path, bool write, uint32_t disposition, bool sequential, bool map,
              uint64_t maxSize, Status tooLarge, bool deleteOnClose);
  // Closes (and, with deleteOnClose and not `keep`, deletes) the file; 17 on failure.
  Status Close(bool keep);

  bool Map(bool write);
  bool Unmap();
  bool QuerySize(uint64_t& out);
  bool Read(void* buffer, uint64_t count);
  bool Write(const void* buffer, uint64_t count);
  bool Seek(int64_t offset);
  bool SeekToEnd();
  // Cuts the file (or lengthens it, with zeros) at the current position.
  bool SetEnd();
  // Writes what the file's cache holds to the disk.
  bool Flush();
  // Writes the changed pages of the mapped view back to the file.
  bool FlushView();
  // Asks the file system to keep unwritten ranges of the file unallocated; a
  // file system that cannot is no failure.
  void MakeSparse();
  // File times as FILETIME values; a null pointer leaves that time alone.
  bool GetTimes(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite);
  bool SetTimes(const uint64_t* creation, const uint64_t* lastAccess, const uint64_t* lastWrite);

  bool IsOpen() const { return handle_ != 0; }
  bool Created() const { return created_; }
  uint64_t Size() const { return size_; }
  // The mapped bytes; the empty-file marker (1) must not be read through.
  const uint8_t* View() const { return view_; }
  uint8_t* MutableView() { return view_; }
  uint64_t MappedSize() const { return mappedSize_; }
  bool IsEmptyMapping() const { return mapping_ == kEmptyMarker; }
  uint32_t LastError() const { return lastError_; }
  // The OS file handle, for operations this class does not wrap.
  void* OsHandle() const;

  static constexpr uintptr_t kEmptyMarker = 1;

 private:
  template <typename Ch>
  Status OpenAny(const Ch* path, bool write, uint32_t disposition, bool sequential, bool map,
                 uint64_t maxSize, Status tooLarge, bool deleteOnClose);
  void Record(uint32_t error);
  void RecordLast();
  void Reset();

  uintptr_t handle_ = 0;  // complemented OS handle
  bool created_ = false;
  uint64_t size_ = 0;
  uintptr_t mapping_ = 0;  // OS mapping handle, or kEmptyMarker
  uint8_t* view_ = nullptr;
  uint64_t mappedSize_ = 0;
  uint32_t lastError_ = 0;
  void* path_ = nullptr;  // heap copy of the path, for deleting on close
  bool pathWide_ = false;
  bool deleteOnClose_ = false;
  bool isOpen_ = false;
};
