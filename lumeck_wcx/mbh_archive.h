// The open-image record of the Lumeck plug-in: the handle the host holds, and
// the record a packing call builds for itself.
#pragma once
#include <cstdint>

#include "common/file_handle.h"
#include "common/status.h"

constexpr uint32_t kMbhArchivePathUnits = 1024;  // 1,023 characters and the terminator

struct MbhArchive {
  MbhArchive() = default;
  MbhArchive(const MbhArchive&) = delete;
  MbhArchive& operator=(const MbhArchive&) = delete;
  ~MbhArchive();

  fileHandle imageFile;
  uint32_t diskCount = 0;
  uint32_t currentIndex = 0;  // the disk the next ReadHeaderExW describes
  uint32_t nameWidth = 1;
  uint64_t lastWrite = 0;     // FILETIME (UTC) of the image
  uint32_t dosTime = 0;       // lastWrite in local time, DOS date << 16 | DOS time
  char16_t archivePath[kMbhArchivePathUnits] = {};
  // One slot's bytes on their way out, made by the first extraction and kept
  // until the record goes: extracting many disks pays for its pages once.
  void* slotBuffer = nullptr;
};

// The disk count of an open image (14 when its size is no MBH size) and its
// last-write time, also in local DOS form (15 when it cannot be read or has no
// DOS form: before 1980).
Status readImageFields(fileHandle& image, uint32_t* diskCount, uint64_t* lastWrite, uint32_t* dosTime);

// Opens the image at `path` for reading and fills the record with its fields.
Status openImage(MbhArchive& archive, const char16_t* path);

// Test (PK_TEST) or extract (any other operation) the disk at currentIndex.
Status TestDisk(MbhArchive& archive);
Status ExtractDisk(MbhArchive& archive, const char16_t* target);
