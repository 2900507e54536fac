// Our declarations of the host's packer-plug-in (WCX) records and constants.
// Layouts pinned for both widths; see the note on the 64-bit tail below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/status.h"

#if defined(_WIN32) && !defined(_WIN64)
#define WCX_API __stdcall
#else
#define WCX_API
#endif

using WcxChar16 = char16_t;  // a WCHAR
// The wide character as the exports are declared: the system's wchar_t on
// Windows (16 bits there), char16_t elsewhere, where wchar_t is 32 bits wide
// and the host still hands over UTF-16.
#if defined(_WIN32)
using HostWideChar = wchar_t;
#else
using HostWideChar = char16_t;
#endif

enum : int { PK_OM_LIST = 0, PK_OM_EXTRACT = 1 };
enum : int { PK_SKIP = 0, PK_TEST = 1, PK_EXTRACT = 2 };
enum : int { PK_VOL_ASK = 0, PK_VOL_NOTIFY = 1 };
enum : int { PK_PACK_MOVE_FILES = 1, PK_PACK_SAVE_PATHS = 2, PK_PACK_ENCRYPT = 4 };
enum : int {
  PK_CAPS_NEW = 1,
  PK_CAPS_MODIFY = 2,
  PK_CAPS_MULTIPLE = 4,
  PK_CAPS_DELETE = 8,
  PK_CAPS_OPTIONS = 16,
  PK_CAPS_MEMPACK = 32,
  PK_CAPS_BY_CONTENT = 64,
  PK_CAPS_SEARCHTEXT = 128,
  PK_CAPS_HIDE = 256,
  PK_CAPS_ENCRYPT = 512,
};

// The Linux host declares its records packed (Pascal packed records): on
// 64-bit their tails lie 4 to 8 bytes earlier than the C layout's.
#if !defined(_WIN32)
#pragma pack(push, 1)
#endif

struct tOpenArchiveData {
  char* ArcName;
  int OpenMode;
  int OpenResult;
  char* CmtBuf;
  int CmtBufSize;
  int CmtSize;
  int CmtState;
};

struct tOpenArchiveDataW {
  WcxChar16* ArcName;
  int OpenMode;
  int OpenResult;
  WcxChar16* CmtBuf;
  int CmtBufSize;
  int CmtSize;
  int CmtState;
};

struct tHeaderData {
  char ArcName[260];
  char FileName[260];
  int Flags;
  int PackSize;
  int UnpSize;
  int HostOS;
  int FileCRC;
  int FileTime;
  int UnpVer;
  int Method;
  int FileAttr;
  char* CmtBuf;
  int CmtBufSize;
  int CmtSize;
  int CmtState;
};

struct tHeaderDataExW {
  WcxChar16 ArcName[1024];
  WcxChar16 FileName[1024];
  int Flags;
  unsigned int PackSize;
  unsigned int PackSizeHigh;
  unsigned int UnpSize;
  unsigned int UnpSizeHigh;
  int HostOS;
  int FileCRC;
  int FileTime;
  int UnpVer;
  int Method;
  int FileAttr;
  char* CmtBuf;
  int CmtBufSize;
  int CmtSize;
  int CmtState;
  char Reserved[1024];
};

#if !defined(_WIN32)
#pragma pack(pop)
#endif

using tChangeVolProc = int(WCX_API*)(char* ArcName, int Mode);
using tChangeVolProcW = int(WCX_API*)(WcxChar16* ArcName, int Mode);
using tProcessDataProc = int(WCX_API*)(char* FileName, int Size);
using tProcessDataProcW = int(WCX_API*)(WcxChar16* FileName, int Size);

// Hosts disagree on the 64-bit tail: the published declaration aligns CmtBuf
// naturally, another host packs the record. Everything through FileAttr is at the
// same offset in both; a plug-in never clears or writes past the packed size.
#if !defined(_WIN32)
static_assert(offsetof(tOpenArchiveData, OpenMode) == 8 && offsetof(tOpenArchiveData, OpenResult) == 12 &&
              offsetof(tOpenArchiveData, CmtBuf) == 16 && offsetof(tOpenArchiveData, CmtState) == 32 &&
              sizeof(tOpenArchiveData) == 36, "tOpenArchiveData (packed)");
static_assert(offsetof(tHeaderData, FileAttr) == 552 && offsetof(tHeaderData, CmtBuf) == 556 &&
              offsetof(tHeaderData, CmtState) == 564 + sizeof(void*) && sizeof(tHeaderData) == 568 + sizeof(void*),
              "tHeaderData (packed)");
static_assert(offsetof(tHeaderDataExW, FileAttr) == 4136 && offsetof(tHeaderDataExW, CmtBuf) == 4140 &&
              offsetof(tHeaderDataExW, Reserved) == 4152 + sizeof(void*) &&
              sizeof(tHeaderDataExW) == 5176 + sizeof(void*), "tHeaderDataExW (packed)");
constexpr size_t kHeaderDataSafeSize = sizeof(tHeaderData);
constexpr size_t kHeaderDataExWSafeSize = sizeof(tHeaderDataExW);
#elif UINTPTR_MAX > 0xFFFFFFFFu
static_assert(offsetof(tOpenArchiveData, OpenMode) == 8 && offsetof(tOpenArchiveData, OpenResult) == 12 &&
              offsetof(tOpenArchiveData, CmtBuf) == 16 && offsetof(tOpenArchiveData, CmtState) == 32 &&
              sizeof(tOpenArchiveData) == 40, "tOpenArchiveData (64-bit)");
static_assert(offsetof(tHeaderData, FileAttr) == 552 && offsetof(tHeaderData, CmtBuf) == 560 &&
              offsetof(tHeaderData, CmtState) == 576 && sizeof(tHeaderData) == 584, "tHeaderData (64-bit)");
static_assert(offsetof(tHeaderDataExW, FileAttr) == 4136 && offsetof(tHeaderDataExW, CmtBuf) == 4144 &&
              offsetof(tHeaderDataExW, Reserved) == 4164 && sizeof(tHeaderDataExW) == 5192,
              "tHeaderDataExW (64-bit)");
constexpr size_t kHeaderDataSafeSize = 576;     // the packed host's size
constexpr size_t kHeaderDataExWSafeSize = 5184;
#else
static_assert(offsetof(tOpenArchiveData, OpenMode) == 4 && offsetof(tOpenArchiveData, OpenResult) == 8 &&
              offsetof(tOpenArchiveData, CmtBuf) == 12 && offsetof(tOpenArchiveData, CmtState) == 24 &&
              sizeof(tOpenArchiveData) == 28, "tOpenArchiveData (32-bit)");
static_assert(offsetof(tHeaderData, FileAttr) == 552 && offsetof(tHeaderData, CmtBuf) == 556 &&
              offsetof(tHeaderData, CmtState) == 568 && sizeof(tHeaderData) == 572, "tHeaderData (32-bit)");
static_assert(offsetof(tHeaderDataExW, FileAttr) == 4136 && offsetof(tHeaderDataExW, CmtBuf) == 4140 &&
              offsetof(tHeaderDataExW, Reserved) == 4156 && sizeof(tHeaderDataExW) == 5180,
              "tHeaderDataExW (32-bit)");
constexpr size_t kHeaderDataSafeSize = 572;
constexpr size_t kHeaderDataExWSafeSize = 5180;
#endif
static_assert(offsetof(tHeaderData, FileName) == 260 && offsetof(tHeaderData, Flags) == 520 &&
              offsetof(tHeaderData, PackSize) == 524 && offsetof(tHeaderData, UnpSize) == 528 &&
              offsetof(tHeaderData, FileTime) == 540, "tHeaderData head");
static_assert(offsetof(tHeaderDataExW, FileName) == 2048 && offsetof(tHeaderDataExW, Flags) == 4096 &&
              offsetof(tHeaderDataExW, PackSizeHigh) == 4104 && offsetof(tHeaderDataExW, UnpSize) == 4108 &&
              offsetof(tHeaderDataExW, FileTime) == 4124, "tHeaderDataExW head");
