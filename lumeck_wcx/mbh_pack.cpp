#include <cstring>

#include "common/error_display.h"
#include "common/heap.h"
#include "common/image_update.h"
#include "common/piece_buffer.h"
#include "common/string.h"
#include "lumeck_wcx/lumeck_config.h"
#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/mbh_archive.h"
#include "lumeck_wcx/mbh_pack.h"

namespace lumeck {

namespace {

const char kTargetNotFound[] = "Target directory not found";
const char kInvalidSourceSize[] = "Invalid size of MBD image to pack";
const char kInvalidTemplateSize[] = "Invalid size of MBD image";
const char kTemplatePathTooLong[] = "MBD image path is too long";

uint64_t Smaller(uint64_t a, uint64_t b) { return a < b ? a : b; }

const char16_t* NextName(const char16_t* name) { return name + TextLength(name) + 1; }

// The source folder with one name appended, exactly one separator between.
Status SourcePath(const char16_t* srcPath, const char16_t* name, WString& out) {
  Status made = out.Append(srcPath);
  KeepFirstFailure(made, out.AppendPath(name));
  return made;
}

// Slot `disk` becomes the source's `size` bytes (read from its position) and
// filler to its end.
Status CopyIntoSlot(fileHandle& image, uint32_t disk, fileHandle& source, uint64_t size, uint8_t* piece) {
  if (!image.Seek(static_cast<int64_t>(MbhSlotOffset(disk)))) return Status::Code(E_EWRITE);
  for (uint64_t left = size, part; left != 0; left -= part) {
    part = Smaller(left, PieceBuffer::kSize);
    if (!source.Read(piece, part)) return Status::Code(E_EREAD);
    if (!image.Write(piece, part)) return Status::Code(E_EWRITE);
  }
  if (!WriteRun(image, piece, kMbhFiller, kMbhSlotSize - size)) return Status::Code(E_EWRITE);
  return Status::Success();
}

Status ReplaceDisk(fileHandle& image, uint32_t disk, const char16_t* path, uint8_t* piece) {
  fileHandle source;
  Status result = source.Open(path, FileOptions::Reading().With(FileFlag::Sequential));
  if (result.failed()) return result;
  uint64_t size = source.Size();
  result = MbdSizeFits(size) ? CopyIntoSlot(image, disk, source, size, piece) : Status::Message(kInvalidSourceSize);
  (void)source.Close(true);  // read only: nothing of ours is lost if this fails
  return result;
}

// Each name in turn: a failure stops at once, and the disks replaced before it
// stay replaced.
Status ReplaceDisks(fileHandle& image, uint32_t diskCount, const PackRequest& request, PackMessages& messages) {
  PieceBuffer piece;
  for (const char16_t* name = request.addList; *name != 0; name = NextName(name)) {
    uint32_t disk = 0;
    Status result = CheckPackedName(name, diskCount, &disk, messages.text);
    if (result.failed()) return result;
    WString path;
    result = SourcePath(request.srcPath, name, path);
    if (result.failed()) return result;
    if (piece.Get() == nullptr) return Status::Code(E_NO_MEMORY);
    result = ReplaceDisk(image, disk, path.CStr(), piece.Get());
    if (result.failed()) return result;
  }
  return Status::Success();
}

// Reports slot `slot` (from 1) of `count`; false when the user asks to stop.
// The first call decides; the two percentages follow whatever it said.
bool Proceed(tProcessDataProcW progress, uint64_t slot, uint64_t count) {
  if (progress == nullptr) return true;
  bool proceed = progress(nullptr, 0) != 0;
  (void)progress(nullptr, -MbhProgressPercent(slot, count));
  (void)progress(nullptr, -1000);
  return proceed;
}

// The image gets its final length first, so that it does not grow slot by
// slot. Slots without a template are not written: the file's new length reads
// as zeros, and the file is made sparse where the file system allows, so that
// even the largest image takes no room until disks are put into it. A
// template goes into every slot a piece at a time, read again for each (from
// the system's cache), so that no slot-sized buffer is made.
Status WriteSlots(fileHandle& image, uint32_t diskCount, fileHandle* source, tProcessDataProcW progress) {
  if (source == nullptr) image.MakeSparse();
  if (!image.Seek(static_cast<int64_t>(MbhSlotOffset(diskCount))) || !image.SetEnd() || !image.Seek(0))
    return Status::Code(E_EWRITE);
  if (source == nullptr && progress == nullptr) return Status::Success();
  PieceBuffer piece;
  if (source != nullptr && piece.Get() == nullptr) return Status::Code(E_NO_MEMORY);
  for (uint32_t disk = 0; disk < diskCount; ++disk) {
    if (!Proceed(progress, uint64_t{disk} + 1, diskCount)) return Status::Code(E_EABORTED);
    if (source == nullptr) continue;
    if (!source->Seek(0)) return Status::Code(E_EREAD);
    Status copied = CopyIntoSlot(image, disk, *source, source->Size(), piece.Get());
    if (copied.failed()) return copied;
  }
  return Status::Success();
}

Status WriteNewImage(fileHandle& image, const LumeckConfig& choice, tProcessDataProcW progress) {
  if (!choice.fillFromTemplate) return WriteSlots(image, choice.newImageDiskCount, nullptr, progress);
  fileHandle source;
  Status result = source.Open(choice.lastMbdTemplate, FileOptions::Reading().With(FileFlag::Sequential));
  if (result.failed()) return result;
  result = MbdSizeFits(source.Size()) ? WriteSlots(image, choice.newImageDiskCount, &source, progress)
                                      : Status::Message(kInvalidTemplateSize);
  (void)source.Close(true);
  return result;
}

// One name ending in ".mbd" is offered as the template.
Status OfferTemplate(const PackRequest& request, LumeckConfig& offer) {
  const char16_t* name = request.addList;
  if (*name == 0 || *NextName(name) != 0 || !EndsWithMbd(name)) {
    offer.fillFromTemplate = false;
    return Status::Success();
  }
  WString path;
  Status made = SourcePath(request.srcPath, name, path);
  if (made.failed()) return made;
  if (path.Length() > kTemplatePathSize - 1)
    return Status::Message(kTemplatePathTooLong).WithCode(E_EOPEN);
  memset(offer.lastMbdTemplate, 0, sizeof offer.lastMbdTemplate);
  memcpy(offer.lastMbdTemplate, path.CStr(), path.Length() * sizeof(char16_t));
  offer.fillFromTemplate = true;
  return Status::Success();
}

Status CreateImage(fileHandle& image, const PackRequest& request, const LumeckConfig& snapshot) {
  LumeckConfig choice = snapshot;
  Status result = OfferTemplate(request, choice);
  if (result.failed()) return result;
  if (runNewImageDialog(choice, FindHostWindow(), static_cast<ModuleHandle>(LumeckModule())) != 1)
    return Status::Code(E_EABORTED);
  // A path typed while the box is not ticked is not remembered.
  if (!choice.fillFromTemplate) memcpy(choice.lastMbdTemplate, snapshot.lastMbdTemplate, sizeof choice.lastMbdTemplate);
  StoreNewImageDefaults(choice.newImageDiskCount, choice.lastMbdTemplate);
  return WriteNewImage(image, choice, request.progress);
}

}  // namespace

Status PackIntoImage(const PackRequest& request, PackMessages& messages) {
  if (request.subPath != nullptr && request.subPath[0] != 0) return Status::Message(kTargetNotFound);
  LumeckConfig snapshot;
  GetConfig(snapshot);
  ImageUpdateRequest<char16_t> update;
  update.imagePath = request.packedFile;
  update.createMissing = true;
  update.move = request.move;
  update.srcPath = request.srcPath;
  update.addList = request.addList;
  return UpdateImage(update, [&](ImageUpdate& frame) {
    fileHandle& image = frame.Image();
    uint32_t diskCount = 0, dosTime = 0;
    uint64_t lastWrite = 0;
    Status result = ReadImageFields(image, &diskCount, &lastWrite, &dosTime);
    if (result.failed()) return result;
    if (!frame.Created()) return ReplaceDisks(image, diskCount, request, messages);
    // A new image takes nothing from the sources: move mode leaves them.
    frame.KeepSources();
    return CreateImage(image, request, snapshot);
  });
}

}  // namespace lumeck
