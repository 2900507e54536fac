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

}  // namespace

NewImage::~NewImage() {
  Free(bytes);
  (void)bsdos::CloseTemplate(workspace);
}

Status NewImage::Build(uint8_t* image, bsdos::DataWriter writer, void* context) {
  Status built;
  if (bytes != nullptr)
    built = writer(context, 0, bytes, size);
  else
    built = bsdos::BuildNewImage(workspace, choice, image, bsdos::ImageWriting{bsdos::ImageStart::kZeros, writer, context});
  Status closed = bsdos::CloseTemplate(workspace);
  return built.ok() ? closed : built;
}

Status PrepareNewImage(ParvelConfig& config, NewImage& image) {
  return HostDrawsDialogs() ? AskNewImage(config, image) : StoredNewImage(config, image);
}

Status AskNewImage(ParvelConfig& config, NewImage& image) {
  bsdos::NewImageChoice& choice = image.choice;
  choice.format = config.NewImageFormat;
  CopyName(choice.templateName, config.NewImageTemplate);
  intptr_t pressed = bsdos::runNewImageDialog(image.workspace, choice, templatesPath(),
                                              static_cast<ModuleHandle>(ParvelModule()), FindHostWindow());
  if (pressed != bsdos::kCreateAndPack && pressed != bsdos::kCreateOnly) return Status::Code(E_EABORTED);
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
  image.size = bsdos::NewImageBytes(bsdos::DiskFormatOf(choice.format), image.workspace.analysis);
  return Status::Success();
}

// The image from the stored new-image choices (a disk format, a template of
// the templates folder, or both), as the dialog would offer them; choices that
// name neither give a blank disk of the first format.
Status StoredNewImage(ParvelConfig& config, NewImage& image) {
  bsdos::NewImageChoice& choice = image.choice;
  choice.format = config.NewImageFormat;
  CopyName(choice.templateName, config.NewImageTemplate);
  if (choice.format == 0 && choice.templateName[0] == 0) choice.format = 1;
  image.createOnly = false;
  const bsdos::DiskFormat* format = bsdos::DiskFormatOf(choice.format);
  if (choice.templateName[0] != 0) {
    Status loaded = bsdos::loadTemplate(image.workspace, templatesPath(), choice.templateName, format);
    if (loaded.failed()) return loaded;
  }
  image.size = bsdos::NewImageBytes(format, image.workspace.analysis);
  return Status::Success();
}

}  // namespace parvel
