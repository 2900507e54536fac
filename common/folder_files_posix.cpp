/*
 * Walks a folder once and passes each regular file with a matching ending to the caller's
 * function, telling an empty result from a failed search by the error code.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/folder_files.h"
#include "common/string.h"

namespace {

bool EndsWith(const char* name, const char* extension) {
  size_t length = strlen(name), tail = strlen(extension);
  if (length < tail) return false;
  return strncasecmp(name + length - tail, extension, tail) == 0;
}

}  // namespace

FolderListing ListFolderFiles(const char* folder, const char* extension, FolderFileSink each, void* context,
                              uint32_t* error) {
  *error = 0;
  struct stat about;
  // An empty path is treated like a missing folder and sets no error.
  if (folder[0] == 0 || stat(folder, &about) != 0 || !S_ISDIR(about.st_mode)) return FolderListing::NoFolder;
  DIR* search = opendir(folder);
  if (search == nullptr) {
    *error = static_cast<uint32_t>(errno);
    return FolderListing::Failed;
  }
  bool matched = false;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    dirent* entry = readdir(search);
    if (entry == nullptr) {
      *error = static_cast<uint32_t>(errno);
      break;
    }
    if (!EndsWith(entry->d_name, extension)) continue;
    // Set before the type check, so a folder named "x.mbd" also prevents the "not found" error,
    // though it is not handed over.
    matched = true;
    String path;
    Status made = path.Append(folder);
    KeepFirstFailure(made, path.AppendPath(entry->d_name));
    // stat follows symbolic links, so a link to a regular file is listed too.
    if (made.ok() && stat(path.CStr(), &about) == 0 && S_ISREG(about.st_mode)) each(context, entry->d_name);
  }
  closedir(search);
  if (*error == 0 && !matched) *error = ENOENT;
  return *error == 0 ? FolderListing::Listed : FolderListing::Failed;
}
