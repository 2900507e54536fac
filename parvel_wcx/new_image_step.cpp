// The two ways a new image is chosen: in the new-image dialog, or (where the
// host draws no dialog of ours) from the stored choices.
#include <cstring>

#include "bsdos/new_image_dialog.h"
#include "common/error_display.h"
#include "common/heap.h"
#include "parvel_wcx/new_image_step.h"

namespace parvel {

namespace {

void CopyName(char* to, const char* from) {
  memcpy(to, from, bsdos::kTemplateNameSize);
  to[bsdos::kTemplateNameSize - 1] = 0;
}

// The image the user chose, built into a new heap block.
Status Build(bsdos::TemplateWorkspace& workspace, const bsdos::NewImageChoice& choice, NewImage& image) {
  uint32_t size = bsdos::NewImageBytes(bsdos::DiskFormatOf(choice.format), workspace.analysis);
  auto* bytes = static_cast<uint8_t*>(Allocate(size));
  if (bytes == nullptr) return Status::OutOfMemory();
  Status built = bsdos::BuildNewImage(workspace, choice, bytes);
  if (built.failed()) {
    Free(bytes);
    return built;
  }
  image.bytes = bytes;
  image.size = size;
  return built;
}

}  // namespace

Status PrepareNewImage(ParvelConfig& config, NewImage& image) {
  return HostDrawsDialogs() ? AskNewImage(config, image) : StoredNewImage(config, image);
}

Status AskNewImage(ParvelConfig& config, NewImage& image) {
  bsdos::NewImageChoice choice = {};
  choice.format = config.NewImageFormat;
  CopyName(choice.templateName, config.NewImageTemplate);
  bsdos::TemplateWorkspace workspace;
  intptr_t pressed = bsdos::runNewImageDialog(workspace, choice, templatesPath(),
                                              static_cast<ModuleHandle>(ParvelModule()), FindHostWindow());
  if (pressed != bsdos::kCreateAndPack && pressed != bsdos::kCreateOnly) {
    (void)bsdos::CloseTemplate(workspace);
    return Status::Code(E_EABORTED);
  }
  config.NewImageFormat = choice.format;
  CopyName(config.NewImageTemplate, choice.templateName);
  // The choice is offered again next time. Only these two options change: what
  // the user set meanwhile in the configuration dialog stays, and a failed save
  // does not stop the image from being made.
  (void)ChangeConfig(
      [&choice](ParvelConfig& shared) {
        shared.NewImageFormat = choice.format;
        CopyName(shared.NewImageTemplate, choice.templateName);
      },
      true, false, nullptr);
  image.createOnly = pressed == bsdos::kCreateOnly;
  Status built = Build(workspace, choice, image);
  Status closed = bsdos::CloseTemplate(workspace);
  if (built.ok() && closed.failed()) {
    Free(image.bytes);
    image.bytes = nullptr;
    return closed;
  }
  return built;
}

// The image from the stored new-image choices (a disk format, a template of
// the templates folder, or both), as the dialog would offer them; choices that
// name neither give a blank disk of the first format.
Status StoredNewImage(ParvelConfig& config, NewImage& image) {
  bsdos::NewImageChoice choice = {};
  choice.format = config.NewImageFormat;
  memcpy(choice.templateName, config.NewImageTemplate, bsdos::kTemplateNameSize);
  choice.templateName[bsdos::kTemplateNameSize - 1] = 0;
  if (choice.format == 0 && choice.templateName[0] == 0) choice.format = 1;
  bsdos::TemplateWorkspace workspace;
  Status result;
  if (choice.templateName[0] != 0)
    result = bsdos::loadTemplate(workspace, templatesPath(), choice.templateName, bsdos::DiskFormatOf(choice.format));
  uint32_t size = result.ok() ? bsdos::NewImageBytes(bsdos::DiskFormatOf(choice.format), workspace.analysis) : 0;
  auto* bytes = result.ok() ? static_cast<uint8_t*>(Allocate(size)) : nullptr;
  if (result.ok() && bytes == nullptr) result = Status::OutOfMemory();
  if (result.ok()) result = bsdos::BuildNewImage(workspace, choice, bytes);
  Status closed = bsdos::CloseTemplate(workspace);
  if (result.ok()) result = closed;
  if (result.failed()) {
    Free(bytes);
    return result;
  }
  image.bytes = bytes;
  image.size = size;
  image.createOnly = false;
  return result;
}

}  // namespace parvel
