// Operations on files and folders by path, beside the open files of
// fileHandle: removing, asking what a path is, and the one-step replacement of
// an image by its finished working copy.
#pragma once
#include <cstdint>

#include "common/system_path.h"

namespace fileops {

bool RemoveFile(const PathChar* path);
bool RemoveFolder(const PathChar* path);
bool IsFolder(const PathChar* path);
// Whether the file is marked read-only: its read-only attribute on Windows, no
// write permission for anyone elsewhere. An image so marked is never replaced,
// even where the account could write it anyway.
bool IsReadOnly(const PathChar* path);
// The OS error of the last failed call of this thread (errno, GetLastError).
uint32_t LastError();
// Whether an OS error (fileHandle::LastError) says that the file exists.
bool IsAlreadyExists(uint32_t error);
// Moves the closed file `copy` over `image` in one step, written through to the
// disk: the copy takes the image's attributes (on POSIX its permissions, owner
// where allowed, and access time) before it takes its place, and the folder is
// synced after the rename. False when the image could not be replaced.
bool ReplaceWith(const PathChar* copy, const PathChar* image);

}  // namespace fileops
