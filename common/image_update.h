// The one frame in which the packer plug-ins change an image file, so that
// every plug-in makes a working copy, replaces an image, removes an image it
// created and deletes moved sources the same way; each supplies only its own
// strategy:
//   rewrite (Parvel, Gostra's deleting): the changed image is written into a
//     working copy beside it, which replaces the image in one step at the end;
//   append (Gostra's packing): new bytes go to the end of the image itself;
//   in place (Lumeck): parts of the image are overwritten where they lie.
//
//   ImageUpdateRequest<char> request;
//   request.imagePath = packedFile; request.createMissing = true; ...
//   return UpdateImage(request, [&](ImageUpdate& update) { ...; return status; });
//
// The frame opens the image for writing, unshared (a read-only image gets 15
// before anything is done); runs the strategy; then, when it succeeded,
// flushes the working copy and moves it over the image (keeping the image's
// attributes and creation time), or flushes the image itself; otherwise it
// removes the working copy and an image that this call created. Only once the
// image is safe on the disk are the sources of move mode deleted.
#pragma once
#include <cstdint>

#include "common/file_handle.h"
#include "common/source_list.h"
#include "common/status.h"
#include "common/system_path.h"
#include "common/temp_file.h"

template <typename Ch>
struct ImageUpdateRequest {
  const Ch* imagePath = nullptr;
  bool createMissing = false;  // packing: a missing image is created (and removed again on failure)
  bool sequential = false;     // the image is read front to back
  uint64_t maxSize = kNoSizeLimit;
  Status tooLarge = Status::Code(E_UNKNOWN_FORMAT);
  // Move mode: the sources of `addList` below `srcPath` go once the image is safe.
  bool move = false;
  const Ch* srcPath = nullptr;
  const Ch* addList = nullptr;
  bool removeFolders = false;  // folders of the list go too
};

class ImageUpdate {
 public:
  ImageUpdate() = default;
  ImageUpdate(const ImageUpdate&) = delete;
  ImageUpdate& operator=(const ImageUpdate&) = delete;
  ~ImageUpdate();

  // The image, open for reading and writing and held unshared; not mapped.
  fileHandle& Image() { return image_; }
  // Whether this call created the image file (it was missing).
  bool Created() const { return created_; }
  // Makes the working copy: a new, empty file beside the image with the image's
  // creation time (16 when no name can be had). The strategy writes the whole
  // new image into it; it may map it. At most once per update.
  Status StartCopy(fileHandle** copy);
  // The strategy has flushed what it wrote to the image itself.
  void ImageFlushed() { imageFlushed_ = true; }
  // Move mode deletes nothing in this call (nothing was taken from the sources).
  void KeepSources() { keepSources_ = true; }
  bool SourcesKept() const { return keepSources_; }

  template <typename Ch>
  Status Open(const ImageUpdateRequest<Ch>& request);
  // Ends the update after the strategy's `result`: commits or discards.
  Status Finish(Status result);

 private:
  Status CommitCopy();

  fileHandle image_;
  TempFile copy_;
  SystemPath imagePath_;
  bool created_ = false;
  bool copyStarted_ = false;
  bool imageFlushed_ = false;
  bool keepSources_ = false;
};

// The whole update: `strategy` is any callable taking ImageUpdate& and
// returning the Status of its change.
template <typename Ch, typename Strategy>
Status UpdateImage(const ImageUpdateRequest<Ch>& request, Strategy&& strategy) {
  ImageUpdate update;
  Status result = update.Open(request);
  if (result.ok()) result = strategy(update);
  result = update.Finish(result);
  if (result.ok() && request.move && !update.SourcesKept())
    result = DeleteSources(request.srcPath, request.addList, request.removeFolders);
  return result;
}
