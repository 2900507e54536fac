// The host's list of source files for packing (AddList): NUL-terminated paths
// relative to the source folder, ended by an empty one; a folder ends with a
// separator ("\" or "/"). Walking it, joining its paths to the source folder,
// and deleting the sources once the image that took them is safe (move mode).
#pragma once
#include <cstddef>

#include "common/status.h"
#include "common/string.h"

extern const char kCannotDeleteSources[];  // "Error deleting source files/directories"

// One path of the list.
template <typename Ch>
struct BasicListedPath {
  const Ch* relative = nullptr;
  size_t length = 0;
  const Ch* fileName = nullptr;  // after the last "\" or "/"; empty for a folder
  size_t fileNameLength = 0;
  bool IsFolder() const { return fileNameLength == 0; }
};
using ListedPath = BasicListedPath<char>;

// Reads the path at `cursor` and moves past it; false at the end of the list.
template <typename Ch>
bool NextListedPath(const Ch*& cursor, BasicListedPath<Ch>& out);

// The source folder, a separator unless it is empty or already ends with "\" or
// "/", and the relative path without one leading "\" or "/".
template <typename Ch>
Status JoinSourcePath(BasicString<Ch>& out, const Ch* srcPath, const BasicListedPath<Ch>& path);

// Move mode, once the image is safe: every source of the list is deleted, from
// the last path to the first (a folder's files before the folder itself), each
// one attempted; folders only with `removeFolders` (an image without folders
// leaves them). Any failure gives "Error deleting source files/directories".
template <typename Ch>
Status DeleteSources(const Ch* srcPath, const Ch* addList, bool removeFolders);
