// The one frame in which the packer plug-ins are read: the host's OpenArchive,
// ReadHeader, ProcessFile and CloseArchive (and their Unicode forms) are the
// frame's, so that every plug-in allocates its handle, checks the archive
// path, keeps the cursor, refuses a DestPath, fills the host's header records,
// shows its failures and gives the host its codes the same way. A plug-in
// supplies only what differs, as a class of its own:
//
//   class TapeReader {
//    public:
//     using Char = char;                             // char16_t: the Unicode entry points
//     Status Open(const OpenRequest<char>& request);  // the image at request.path, checked
//     uint32_t EntryCount() const;
//     Status Describe(uint32_t index, ListedEntry<char>& out);  // what the host is told
//     bool IsFolder(uint32_t index) const;           // folders are skipped whatever is asked
//     Status Extract(uint32_t index, int operation, const char* destName);  // PK_TEST, PK_EXTRACT, ...
//     Status Close();                                // closes the image, keeping it
//   };
//
// and its exports file names it once: WCX_READ_EXPORTS(TapeReader) defines
// OpenArchive, ReadHeader, ProcessFile and CloseArchive (WCX_READ_EXPORTS_W the
// Unicode forms and CloseArchive).
//
// The cursor: ReadHeader describes the entry at the cursor and never moves
// it; ProcessFile acts on that entry and moves the cursor on, whatever the
// outcome, except when it refuses a non-null DestPath (the host passes the
// whole target in DestName; anything else is a host we do not understand, so
// nothing is written and the entry stays current).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/error_display.h"
#include "common/fatal.h"
#include "common/heap.h"
#include "common/host_record.h"
#include "common/status.h"
#include "common/string.h"
#include "common/wcx.h"

inline constexpr char kDestPathRefused[] = "DestPath is not null.\nPlease report this error to plugin author.";
inline constexpr char kArchivePathTooLong[] = "Archive path too long";

// The host's archive-path fields: 259 bytes (ANSI) or 1,023 units (Unicode)
// and the terminator.
template <typename Ch>
constexpr uint32_t kArchivePathUnits = sizeof(Ch) == 1 ? 260 : 1024;

// A path that does not fit the host's field fails with the shown message
// "Archive path too long".
template <typename Ch>
Status CheckArchivePath(const Ch* path) {
  return TextLength(path) + 1 > kArchivePathUnits<Ch> ? Status::Message(kArchivePathTooLong) : Status::Success();
}

// What the plug-in is asked to open.
template <typename Ch>
struct OpenRequest {
  const Ch* path = nullptr;         // the archive path, already checked against the host's field
  int openMode = 0;                 // PK_OM_LIST or PK_OM_EXTRACT
  const void* hostRecord = nullptr;  // the host's open record, its fields without padding
  size_t hostRecordBytes = 0;
};

// What the host is told about one entry.
template <typename Ch>
struct ListedEntry {
  const Ch* name = nullptr;  // NUL-terminated, shorter than the host's field; valid until the next call
  uint64_t packedSize = 0;   // the ANSI record takes the low 32 bits (-1 stays -1)
  uint64_t unpackedSize = 0;
  uint32_t dosTime = 0;  // local MS-DOS date << 16 | time
  bool folder = false;
};

namespace archive_reader {

// The host's open record up to its last field, without the padding of 64-bit builds.
template <typename Record>
constexpr size_t kOpenRecordBytes = offsetof(Record, CmtState) + sizeof(int);

// ReadHeader clears and fills the ANSI record up to CmtState, which stays as
// the host set it; this also stays inside what every host allocates. The
// Unicode record is cleared over its 5,180 bytes, the shortest any host has.
constexpr size_t kHeaderBytes = offsetof(tHeaderData, CmtState);
static_assert(kHeaderBytes <= kHeaderDataSafeSize, "ReadHeader writes only the shared part");
constexpr size_t kHeaderExWBytes = 5180;
static_assert(kHeaderExWBytes <= kHeaderDataExWSafeSize, "ReadHeaderExW writes only the shared part");

template <typename Ch, size_t N>
void CopyText(Ch (&field)[N], const Ch* text) {
  size_t length = static_cast<size_t>(TextLength(text));
  if (length >= N) length = N - 1;
  memcpy(field, text, length * sizeof(Ch));
  field[length] = 0;
}

}  // namespace archive_reader

template <typename Reader>
class ArchiveReader {
  using Ch = typename Reader::Char;

 public:
  static void* Open(tOpenArchiveData* data) { return OpenAny(data); }
  static void* Open(tOpenArchiveDataW* data) { return OpenAny(data); }

  static int ReadHeader(void* handle, tHeaderData* header) {
    Handle& h = *static_cast<Handle*>(handle);
    ListedEntry<char> entry;
    int code = Describe(h, entry);
    if (code != 0) return code;
    memset(header, 0, archive_reader::kHeaderBytes);
    archive_reader::CopyText(header->ArcName, h.arcName);
    archive_reader::CopyText(header->FileName, entry.name);
    header->PackSize = static_cast<int>(static_cast<uint32_t>(entry.packedSize));
    header->UnpSize = static_cast<int>(static_cast<uint32_t>(entry.unpackedSize));
    header->FileTime = HostFileTime(entry.dosTime);
    header->FileAttr = HostFileAttr(entry.folder);
    return 0;
  }

  static int ReadHeader(void* handle, tHeaderDataExW* header) {
    Handle& h = *static_cast<Handle*>(handle);
    ListedEntry<char16_t> entry;
    int code = Describe(h, entry);
    if (code != 0) return code;
    memset(header, 0, archive_reader::kHeaderExWBytes);
    archive_reader::CopyText(header->ArcName, h.arcName);
    archive_reader::CopyText(header->FileName, entry.name);
    header->PackSize = static_cast<uint32_t>(entry.packedSize);
    header->PackSizeHigh = static_cast<uint32_t>(entry.packedSize >> 32);
    header->UnpSize = static_cast<uint32_t>(entry.unpackedSize);
    header->UnpSizeHigh = static_cast<uint32_t>(entry.unpackedSize >> 32);
    header->FileTime = HostFileTime(entry.dosTime);
    header->FileAttr = HostFileAttr(entry.folder);
    return 0;
  }

  static int ProcessFile(void* handle, int operation, char* destPath, char* destName) {
    return ProcessAny(handle, operation, destPath, destName);
  }
  static int ProcessFile(void* handle, int operation, HostWideChar* destPath, HostWideChar* destName) {
    return ProcessAny(handle, operation, reinterpret_cast<char16_t*>(destPath),
                      reinterpret_cast<char16_t*>(destName));
  }

  static int Close(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    Status closed = h->reader.Close();
    Delete(h);
    return ToHostCode(closed);
  }

 private:
  // The handle the host holds between OpenArchive and CloseArchive.
  struct Handle {
    Reader reader;
    uint32_t cursor = 0;  // the entry ReadHeader describes and ProcessFile acts on
    Ch arcName[kArchivePathUnits<Ch>] = {};
  };

  template <typename Record>
  static void* OpenAny(Record* data) {
    auto* h = New<Handle>();
    if (h == nullptr) {
      ShowError(Status::OutOfMemory(), nullptr);
      data->OpenResult = E_NO_MEMORY;
      return nullptr;
    }
    const Ch* path = reinterpret_cast<const Ch*>(data->ArcName);
    Status result = CheckArchivePath(path);
    if (result.ok()) {
      memcpy(h->arcName, path, (TextLength(path) + 1) * sizeof(Ch));
      OpenRequest<Ch> request;
      request.path = h->arcName;
      request.openMode = data->OpenMode;
      request.hostRecord = data;
      request.hostRecordBytes = archive_reader::kOpenRecordBytes<Record>;
      result = h->reader.Open(request);
    }
    if (result.failed()) {
      Delete(h);
      ShowError(result, nullptr);
      data->OpenResult = ToHostCode(result);
      return nullptr;
    }
    data->OpenResult = 0;
    return h;
  }

  // 10 past the last entry; a failure to describe one is shown.
  static int Describe(Handle& h, ListedEntry<Ch>& entry) {
    if (h.cursor >= h.reader.EntryCount()) return E_END_ARCHIVE;
    Status described = h.reader.Describe(h.cursor, entry);
    ShowError(described, nullptr);
    return ToHostCode(described);
  }

  static int ProcessAny(void* handle, int operation, const Ch* destPath, const Ch* destName) {
    Handle& h = *static_cast<Handle*>(handle);
    // The host asks only for entries that ReadHeader reported.
    if (h.cursor >= h.reader.EntryCount()) FatalError("Index out of list");
    if (operation == PK_SKIP || h.reader.IsFolder(h.cursor)) {
      ++h.cursor;
      return 0;
    }
    if (destPath != nullptr) {
      ShowError(Status::Message(kDestPathRefused), nullptr);
      return E_NOT_SUPPORTED;
    }
    Status result = h.reader.Extract(h.cursor, operation, destName);
    ++h.cursor;
    ShowError(result, nullptr);
    return ToHostCode(result);
  }
};

// The host's read entry points of a plug-in whose reader is `Reader`.
#define WCX_READ_EXPORTS(Reader)                                                                \
  extern "C" void* WCX_API OpenArchive(tOpenArchiveData* data) { return ArchiveReader<Reader>::Open(data); } \
  extern "C" int WCX_API ReadHeader(void* handle, tHeaderData* header) {                        \
    return ArchiveReader<Reader>::ReadHeader(handle, header);                                   \
  }                                                                                             \
  extern "C" int WCX_API ProcessFile(void* handle, int operation, char* destPath, char* destName) { \
    return ArchiveReader<Reader>::ProcessFile(handle, operation, destPath, destName);           \
  }                                                                                             \
  extern "C" int WCX_API CloseArchive(void* handle) { return ArchiveReader<Reader>::Close(handle); }

#define WCX_READ_EXPORTS_W(Reader)                                                               \
  extern "C" void* WCX_API OpenArchiveW(tOpenArchiveDataW* data) { return ArchiveReader<Reader>::Open(data); } \
  extern "C" int WCX_API ReadHeaderExW(void* handle, tHeaderDataExW* header) {                   \
    return ArchiveReader<Reader>::ReadHeader(handle, header);                                    \
  }                                                                                              \
  extern "C" int WCX_API ProcessFileW(void* handle, int operation, HostWideChar* destPath,       \
                                      HostWideChar* destName) {                                  \
    return ArchiveReader<Reader>::ProcessFile(handle, operation, destPath, destName);            \
  }                                                                                              \
  extern "C" int WCX_API CloseArchive(void* handle) { return ArchiveReader<Reader>::Close(handle); }
