/*
 * Walks the host's packed list of paths, joins its entries to the source folder and deletes the
 * sources. NextListedPath yields entries that point into the list itself, so the list must outlive
 * them. DeleteSources walks it twice, to count and to store, because the list can only be read
 * forwards while deletion runs backwards.
 */
#include "common/source_list.h"

#include "common/file_ops.h"
#include "common/heap.h"
#include "common/system_path.h"

const char kCannotDeleteSources[] = "Error deleting source files/directories";

template <typename Ch>
bool NextListedPath(const Ch*& cursor, BasicListedPath<Ch>& out) {
  size_t length = static_cast<size_t>(TextLength(cursor));
  if (length == 0) return false;
  out.relative = cursor;
  out.length = length;
  // Steps back to just after the last separator: "dir\a.txt" has length 9 and stops at 4, giving
  // "a.txt"; "dir\" stops at its own length 4, so the name is empty and the entry counts as a
  // folder.
  size_t name = length;
  while (name > 0 && !IsPathSeparator(cursor[name - 1])) --name;
  out.fileName = cursor + name;
  out.fileNameLength = length - name;
  cursor += length + 1;
  return true;
}

template <typename Ch>
Status JoinSourcePath(BasicString<Ch>& out, const Ch* srcPath, const BasicListedPath<Ch>& path) {
  out.Clear();
  Status result = out.Append(srcPath);
  uint32_t length = out.Length();
  // At calls FatalError on an empty string, hence the length test.
  Ch last = length > 0 ? out.At(length - 1) : Ch(0);
  if (result.ok() && length > 0 && !IsPathSeparator(last)) result = out.AppendChar(PathSeparatorFor(srcPath[0]));
  const Ch* relative = path.relative;
  size_t relativeLength = path.length;
  if (relativeLength > 0 && IsPathSeparator(relative[0])) {
    ++relative;
    --relativeLength;
  }
  if (result.ok()) result = out.Append(relative, relativeLength);
  return result;
}

template <typename Ch>
Status DeleteSources(const Ch* srcPath, const Ch* addList, bool removeFolders) {
  uint32_t count = 0;
  BasicListedPath<Ch> listed;
  for (const Ch* cursor = addList; NextListedPath(cursor, listed);) ++count;
  auto* paths = static_cast<BasicListedPath<Ch>*>(Allocate(sizeof(BasicListedPath<Ch>) * size_t{count}));
  // Without room to walk the list backwards nothing is deleted.
  if (paths == nullptr) return Status::Message(kCannotDeleteSources);
  uint32_t filled = 0;
  for (const Ch* cursor = addList; NextListedPath(cursor, listed);) paths[filled++] = listed;
  bool allDeleted = true;
  BasicString<Ch> joined;
  SystemPath path;
  // The index is tested before it is decremented, so the unsigned loop handles entry 0 and ends
  // without wrapping.
  for (uint32_t i = count; i-- > 0;) {
    bool folder = paths[i].IsFolder();
    // A folder left in place on request does not count as a failure.
    if (folder && !removeFolders) continue;
    if (JoinSourcePath(joined, srcPath, paths[i]).failed()) {
      allDeleted = false;
      continue;
    }
    // The trailing separator that marks a folder is dropped: "C:\src\dir\" is removed as
    // "C:\src\dir".
    if (folder) joined.RemoveLast();
    bool deleted = path.Assign(joined.CStr()).ok() &&
                   (folder ? fileops::RemoveFolder(path.CStr()) : fileops::RemoveFile(path.CStr()));
    if (!deleted) allDeleted = false;
  }
  Free(paths);
  return allDeleted ? Status::Success() : Status::Message(kCannotDeleteSources);
}

template bool NextListedPath<char>(const char*&, BasicListedPath<char>&);
template bool NextListedPath<char16_t>(const char16_t*&, BasicListedPath<char16_t>&);
template Status JoinSourcePath<char>(String&, const char*, const BasicListedPath<char>&);
template Status JoinSourcePath<char16_t>(WString&, const char16_t*, const BasicListedPath<char16_t>&);
template Status DeleteSources<char>(const char*, const char*, bool);
template Status DeleteSources<char16_t>(const char16_t*, const char16_t*, bool);
