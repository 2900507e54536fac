// The new-image step where the host draws no dialog of ours: the image is made
// from the stored new-image choices (a disk format, a template of the
// templates folder, or both), as the dialog would offer them; choices that
// name neither give a blank disk of the first format.
#include <cstring>

#include "bsdos/new_image_dialog.h"
#include "common/heap.h"
#include "parvel_wcx/new_image_step.h"

Status prepareNewImage(ParvelConfig& config, NewImage& image) {
  bsdos::NewImageChoice choice = {};
  choice.format = config.NewImageFormat;
  memcpy(choice.templateName, config.NewImageTemplate, bsdos::kTemplateNameSize);
  choice.templateName[bsdos::kTemplateNameSize - 1] = 0;
  if (choice.format == 0 && choice.templateName[0] == 0) choice.format = 1;
  bsdos::TemplateWorkspace workspace;
  Status result;
  if (choice.templateName[0] != 0)
    result = bsdos::loadTemplate(workspace, templatesPath(), choice.templateName, bsdos::diskFormat(choice.format));
  uint32_t size = result.ok() ? bsdos::newImageBytes(bsdos::diskFormat(choice.format), workspace.analysis) : 0;
  auto* bytes = result.ok() ? static_cast<uint8_t*>(Allocate(size)) : nullptr;
  if (result.ok() && bytes == nullptr) result = Status::OutOfMemory();
  if (result.ok()) result = bsdos::buildNewImage(workspace, choice, bytes);
  Status closed = bsdos::closeTemplate(workspace);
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
