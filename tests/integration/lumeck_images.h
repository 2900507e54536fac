// Multi-disk images and disk files for the Lumeck tests: every slot and every
// disk gets bytes of its own, so that a byte in the wrong place shows.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/integration/support.h"

namespace lumeck_it {

constexpr uint64_t kSlot = 2097152;

// The bytes of slot `disk` of a test image.
inline std::vector<uint8_t> SlotBytes(uint32_t disk) {
  std::vector<uint8_t> bytes(kSlot);
  for (size_t i = 0; i < kSlot; ++i) bytes[i] = static_cast<uint8_t>((i >> 9) * 7 + disk * 31 + i);
  return bytes;
}

// An image of `disks` slots, each as SlotBytes gives it.
inline std::vector<uint8_t> ImageBytes(uint32_t disks) {
  std::vector<uint8_t> image;
  image.reserve(disks * kSlot);
  for (uint32_t d = 0; d < disks; ++d) {
    std::vector<uint8_t> slot = SlotBytes(d);
    image.insert(image.end(), slot.begin(), slot.end());
  }
  return image;
}

inline void MakeImage(const std::string& path, uint32_t disks) { it::WriteFileBytes(path, ImageBytes(disks)); }

// Slot `disk` of the image at `path` read or written in place (the image may
// be sparse and larger than memory).
inline std::vector<uint8_t> ReadSlot(const std::string& path, uint32_t disk) {
  std::vector<uint8_t> bytes(kSlot);
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(disk * kSlot);
  DWORD done = 0;
  if (file == INVALID_HANDLE_VALUE || !SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
      !ReadFile(file, bytes.data(), static_cast<DWORD>(kSlot), &done, nullptr))
    done = 0;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  bytes.resize(done);
  return bytes;
}
inline bool WriteSlot(const std::string& path, uint32_t disk, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(disk * kSlot);
  DWORD done = 0;
  bool ok = file != INVALID_HANDLE_VALUE && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return ok;
}

// A disk file of `size` bytes whose content depends on `seed`.
inline std::vector<uint8_t> DiskBytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 17 + i * 5 + (i >> 10));
  return bytes;
}

// What a slot holds once a disk of these bytes is put into it.
inline std::vector<uint8_t> FilledSlot(const std::vector<uint8_t>& disk) {
  std::vector<uint8_t> slot = disk;
  slot.resize(kSlot, 0xFF);
  return slot;
}

// The bytes of one slot of an image held in memory.
inline std::vector<uint8_t> Slot(const std::vector<uint8_t>& image, uint32_t disk) {
  return std::vector<uint8_t>(image.begin() + disk * kSlot, image.begin() + (disk + 1) * kSlot);
}

// The 520-byte template-path field as the plug-in stores it: the UTF-16 path,
// zeros to its end.
inline std::vector<uint8_t> TemplatePathField(const std::string& path) {
  std::wstring wide = host::FromUtf8(path);
  std::u16string units(wide.begin(), wide.end());
  units.resize(260, 0);
  std::vector<uint8_t> field(520);
  memcpy(field.data(), units.data(), field.size());
  return field;
}

// The settings line of that field.
inline std::string TemplatePathLine(const std::string& path) {
  std::vector<uint8_t> field = TemplatePathField(path);
  return it::ProfileRecord("NewImage_LastMbdTemplate", field.data(), field.size());
}

}  // namespace lumeck_it
