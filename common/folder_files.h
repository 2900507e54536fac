// The files of a folder whose names end in one extension, as a dialog offers
// them (the templates of the new-image dialog).
#pragma once
#include <cstdint>

enum class FolderListing {
  NoFolder,  // the path is no folder: nothing listed, nothing to report
  Listed,    // every matching file was handed over
  Failed,    // the search failed; the OS error says why
};

using FolderFileSink = void (*)(void* context, const char* name);

// Hands `each` the name of every file (not folder) in `folder` whose name ends
// in `extension` (".mbd"; letters in any case), in the order the system lists
// them. A folder without any such name fails with the system's "file not
// found" error, as the Windows search reports it.
FolderListing ListFolderFiles(const char* folder, const char* extension, FolderFileSink each, void* context,
                              uint32_t* error);
