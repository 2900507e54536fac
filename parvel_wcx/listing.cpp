/*
 * Turns an image's directory tree into a flat list of records. PrepareListing opens the volume,
 * builds the view, picks the start node and numbers duplicate names before any name is composed;
 * HeaderBuilder then walks the tree depth-first, adding a node before its children. One path
 * buffer serves the whole recursion and is cut back to the parent's length for each sibling. The
 * records point at nodes of the view, which must therefore outlive their use.
 */
#include "parvel_wcx/listing.h"

#include <cstring>

#include "common/heap.h"
#include "common/host_record.h"
#include "common/string.h"

namespace parvel {

namespace {

using bsdos::DirNode;

// The walk below the start node: `path` holds the host path of the node whose
// children are being listed, so no node's path is built from its parents again.
class HeaderBuilder {
 public:
  HeaderBuilder(const bsdos::ViewOptions& options, HeaderList& headers) : options_(options), headers_(headers) {}

  Status AddChildren(const DirNode& parent, bool parentIsStart) {
    uint32_t parentLength = path_.Length();
    Status status;
    for (uint32_t i = 0; i < parent.children.Count() && status.ok(); ++i) {
      DirNode* child = parent.children.At(i);
      // All levels share `name_`; this works because it is appended to the path before the
      // recursion overwrites it.
      name_.Clear();
      status = bsdos::displayName(name_, *child, options_, true);
      if (status.failed()) break;
      // The 2 stands for a separator and the terminator: below a parent path of 250 characters a
      // name may have 8, as 250 + 8 + 2 = 260. The sum is made in 64 bits so that it cannot wrap.
      if (uint64_t{parentLength} + name_.Length() + 2 > kHostPathSize) return Status::Message("Path too long");
      status = path_.Remove(parentLength, path_.Length() - parentLength);
      if (status.ok() && !parentIsStart) status = path_.AppendChar(kHostSeparator);
      if (status.ok()) status = path_.Append(name_.CStr(), name_.Length());
      if (status.ok()) status = AddItem(*child);
      if (status.ok() && child->children.Count() > 0) status = AddChildren(*child, false);
    }
    if (status.ok()) status = path_.Remove(parentLength, path_.Length() - parentLength);
    return status;
  }

 private:
  Status AddItem(DirNode& node) {
    auto* item = New<HeaderItem>();
    if (item == nullptr) return Status::OutOfMemory();
    item->node = &node;
    // The length check in AddChildren guarantees that the path and its terminator fit here.
    memcpy(item->path, path_.CStr(), size_t{path_.Length()} + 1);
    item->length = node.isDirectory ? 0 : bsdos::fileLength(node);
    item->dateTime = bsdos::entryDateTime(node);
    // The list takes over the item even when adding fails, so it must not be freed here.
    return headers_.Add(item);
  }

  const bsdos::ViewOptions& options_;
  HeaderList& headers_;
  String path_;
  String name_;
};

}  // namespace

HeaderList::~HeaderList() {
  for (uint32_t i = 0; i < items_.Count(); ++i) Delete(items_.At(i));
}

Status HeaderList::Add(HeaderItem* item) {
  Status added = items_.Add(item);
  if (added.failed()) Delete(item);
  return added;
}

Status PrepareListing(bsdos::Volume& volume, uint8_t* image, uint64_t size, const ParvelConfig& config,
                      HeaderList& headers) {
  Status status = bsdos::openVolume(volume, image, size, true);
  if (status.ok()) status = bsdos::buildView(volume, config.DirStructViewMode, config.ShowDeleted);
  if (status.failed()) return status;
  const bsdos::ViewOptions options = ViewOptionsOf(config);
  DirNode* start = bsdos::startNode(volume.root, options);
  status = bsdos::numberDuplicates(*start, options);
  if (status.failed()) return status;
  HeaderBuilder builder(options, headers);
  // `true` keeps a leading separator off the top-level names.
  return builder.AddChildren(*start, true);
}

}  // namespace parvel
