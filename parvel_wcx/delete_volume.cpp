/*
 * Deletes listed paths from an image in memory by walking the view tree built over it.
 * DeleteFromVolume builds the view, checks that the volume can be written and numbers duplicate
 * names; DeletePath then resolves each path one component at a time. The view, the numbering and
 * the lookup share one set of options, so that a path is matched against the names the listing
 * shows.
 */
#include "parvel_wcx/delete_volume.h"

#include <cstring>

#include "bsdos/view.h"
#include "bsdos/volume_write.h"
#include "common/string.h"

namespace parvel {

namespace {

using bsdos::DirNode;

bool IsLive(DirNode& node, const bsdos::ViewOptions&) { return !bsdos::isDeleted(node); }

// Direct children are enough: a live subdirectory counts by itself, whatever it holds.
bool HasLiveChild(const DirNode& node) {
  for (uint32_t i = 0; i < node.children.Count(); ++i)
    if (!bsdos::isDeleted(*node.children.At(i))) return true;
  return false;
}

// Resolves one path from the start node and deletes what it names.
Status DeletePath(DirNode& start, const char* path, const bsdos::ViewOptions& options) {
  DirNode* node = &start;
  bool everything = false;
  // For "A\*.*" the first component finds A as a directory, since a separator follows it, and the
  // second sets `everything`. "A\" stops at A with `everything` false, so A must then have no live
  // children.
  for (const char* at = path; *at != 0;) {
    size_t length = 0;
    while (at[length] != 0 && !IsPathSeparator(at[length])) ++length;
    bool directory = at[length] != 0;  // followed by a separator
    // Empty components, as from a doubled separator, are skipped.
    if (length != 0) {
      // "*.*" must be the last component.
      if (everything) return Status::Message("Invalid path");
      if (length == 3 && memcmp(at, "*.*", 3) == 0) {
        everything = true;
      } else {
        DirNode* child = nullptr;
        Status found = bsdos::FindChild(*node, directory, at, length, options, IsLive, &child);
        if (found.failed()) return found;
        if (child == nullptr) return Status::Message("File or directory not found");
        node = child;
      }
    }
    at += length;
    if (*at != 0) ++at;
  }
  if (!everything) {
    if (node->isDirectory && HasLiveChild(*node)) return Status::Message("Cannot delete nonempty dir");
    return bsdos::deleteEntry(*node);
  }
  if (!node->inImage && !node->isGroup) return Status::Success();  // "*.*" of the root: nothing to do
  return bsdos::deleteTree(*node);
}

}  // namespace

Status DeleteFromVolume(bsdos::Volume& volume, const ParvelConfig& config, const char* deleteList) {
  const bsdos::ViewOptions options = ViewOptionsOf(config);
  Status status = bsdos::buildView(volume, options.mode, options.showDeleted);
  if (status.ok()) status = bsdos::CheckWritable(volume);
  if (status.failed()) return status;
  DirNode* start = bsdos::startNode(volume.root, options);
  status = bsdos::numberDuplicates(*start, options);
  for (const char* path = deleteList; *path != 0 && status.ok(); path += strlen(path) + 1)
    status = DeletePath(*start, path, options);
  return status;
}

}  // namespace parvel
