// The one class through which the plug-ins open, map, read, write, close and
// delete files. An all-zero object is a valid closed handle: the OS handle is
// kept complemented, so that zero means "none".
//
// How a file is opened is one FileOptions record, named at the call:
//   image.Open(path, FileOptions::Reading().With(FileFlag::Mapped).AtMost(kLargest, Status::Code(14)));
//   out.Open(target, FileOptions::Writing(kCreateNew).With(FileFlag::Sequential | FileFlag::DeleteOnClose));
//
// The portable half lives in file_handle.cpp; file_handle_win.cpp and
// file_handle_posix.cpp hold the system calls.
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

enum class FileFlag : uint32_t {
  None = 0,
  Sequential = 1,     // the file is read or written front to back (a hint)
  Mapped = 2,         // mapped into memory once open (read-only unless written)
  DeleteOnClose = 4,  // removed again when closed without being kept
};
constexpr FileFlag operator|(FileFlag a, FileFlag b) {
  return static_cast<FileFlag>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool Has(FileFlag set, FileFlag flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

constexpr uint64_t kNoSizeLimit = ~uint64_t{0};

struct FileOptions {
  bool write = false;  // read and write, unshared; else read-only, shared for reading
  Disposition disposition = kOpenExisting;
  FileFlag flags = FileFlag::None;
  uint64_t maxSize = kNoSizeLimit;       // a larger file is refused with `tooLarge`
  Status tooLarge = Status::Success();

  static constexpr FileOptions Reading() { return FileOptions{}; }
  static constexpr FileOptions Writing(Disposition disposition) {
    FileOptions options;
    options.write = true;
    options.disposition = disposition;
    return options;
  }
  constexpr FileOptions With(FileFlag more) const {
    FileOptions options = *this;
    options.flags = flags | more;
    return options;
  }
  constexpr FileOptions AtMost(uint64_t size, Status refusal) const {
    FileOptions options = *this;
    options.maxSize = size;
    options.tooLarge = refusal;
    return options;
  }
  // Whether the disposition makes the file (CREATE_NEW, CREATE_ALWAYS).
  constexpr bool Creates() const { return disposition == kCreateNew || disposition == kCreateAlways; }
};

class fileHandle {
 public:
  fileHandle() = default;
  fileHandle(const fileHandle&) = delete;
  fileHandle& operator=(const fileHandle&) = delete;
  ~fileHandle();

  // Opens `path` (ANSI or UTF-16). A failure is coded 16 when the options
  // create the file, else 15; a file above `maxSize` gives `tooLarge` unchanged.
  Status Open(const char* path, const FileOptions& options);
  Status Open(const char16_t* path, const FileOptions& options);
  // Closes (and, with DeleteOnClose and not `keep`, deletes) the file; 17 on failure.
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
  Status OpenAny(const Ch* path, const FileOptions& options);
  void Reset();
  void Record(uint32_t error);

  // The system's half, in the platform's file.
  // Keeps a heap copy of the path in the form the system takes (path_).
  Status KeepPath(const char* path);
  Status KeepPath(const char16_t* path);
  // Opens path_ and sets handle_ and created_; false (the error recorded) when
  // the system refuses.
  bool OpenSystem(const FileOptions& options);
  bool CloseSystem();
  bool DeletePath();
  void RecordLast();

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
