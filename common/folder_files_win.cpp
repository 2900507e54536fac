/*
 * Lists the files of one folder by passing each name that matches the folder, "*" and the
 * extension to a callback. An attribute test comes first, so a missing folder is told apart from a
 * search that fails.
 */
#include <windows.h>

#include "common/folder_files.h"
#include "common/status.h"
#include "common/string.h"

FolderListing ListFolderFiles(const char* folder, const char* extension, FolderFileSink each, void* context,
                              uint32_t* error) {
  *error = ERROR_SUCCESS;
  DWORD attributes = GetFileAttributesA(folder);
  if (folder[0] == 0 || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return FolderListing::NoFolder;
  String pattern;
  Status made = pattern.Append(folder);
  KeepFirstFailure(made, pattern.AppendPath("*"));
  KeepFirstFailure(made, pattern.Append(extension));
  if (made.failed()) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return FolderListing::Failed;
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.CStr(), &found);
  DWORD last = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  while (search != INVALID_HANDLE_VALUE) {
    // Matching subfolders are skipped; the callback gets the bare name inside found, which the
    // next FindNextFileA overwrites.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) each(context, found.cFileName);
    if (!FindNextFileA(search, &found)) {
      // The error is read before FindClose, which could change it.
      last = GetLastError();
      FindClose(search);
      search = INVALID_HANDLE_VALUE;
    }
  }
  if (last == ERROR_NO_MORE_FILES) return FolderListing::Listed;
  *error = last;
  return FolderListing::Failed;
}
