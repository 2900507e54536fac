/*
 * Answers questions about paths and removes or replaces files through the wide Win32 calls,
 * leaving errors in the thread's last-error value.
 */
#include <windows.h>

#include "common/file_ops.h"

namespace fileops {
namespace {
// wchar_t has 16 bits on Windows, so the cast changes only the type.
const wchar_t* Wide(const char16_t* path) { return reinterpret_cast<const wchar_t*>(path); }
}  // namespace

bool RemoveFile(const PathChar* path) { return DeleteFileW(Wide(path)) != FALSE; }

bool RemoveFolder(const PathChar* path) { return RemoveDirectoryW(Wide(path)) != FALSE; }

bool IsFolder(const PathChar* path) {
  DWORD attributes = GetFileAttributesW(Wide(path));
  // The failure value has all bits set, so without the first test a missing path would pass for a
  // folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadOnly(const PathChar* path) {
  DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

uint32_t LastError() { return GetLastError(); }

bool IsAlreadyExists(uint32_t error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

bool ReplaceWith(const PathChar* copy, const PathChar* image) {
  DWORD attributes = GetFileAttributesW(Wide(image));
  // Attributes are copied before the move, so the image never appears without them. With no image
  // there, the copy is simply moved into place.
  if (attributes != INVALID_FILE_ATTRIBUTES && !SetFileAttributesW(Wide(copy), attributes)) return false;
  return MoveFileExW(Wide(copy), Wide(image), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace fileops
