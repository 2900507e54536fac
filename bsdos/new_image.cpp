/*
 * Opens a template image in a workspace and builds new images from a template, a disk format or
 * both. A load closes what the workspace held, maps the file, analyses it and checks it, and sets
 * `loaded` only when each step has passed. BuildNewImage depends on that flag, so a choice with a
 * template needs a successful load first, and the workspace must stay open until the image is
 * built.
 */
#include "bsdos/new_image.h"

#include "common/legacy_texts.h"
#include "common/string.h"

namespace bsdos {
namespace {
constexpr uint64_t kLargestImageFile = 67108864;  // 64 MiB, as for opened images
}  // namespace

Status loadTemplate(TemplateWorkspace& workspace, const char* templatesFolder, const char* name,
                    const DiskFormat* format) {
  Status closed = CloseTemplate(workspace);
  if (closed.failed()) return closed;
  String path;
  Status result = path.Append(templatesFolder);
  KeepFirstFailure(result, path.AppendPath(name));
  if (result.ok())
    result = workspace.file.Open(path.CStr(),
                                 FileOptions::Reading()
                                     .With(FileFlag::Mapped)
                                     .AtMost(kLargestImageFile, Status::Refused(E_UNKNOWN_FORMAT, kLargerThanAnyDisk)));
  if (result.ok()) {
    uint64_t size = workspace.file.Size();
    // An empty file is passed on as null with its size, without asking for a view.
    const uint8_t* bytes = workspace.file.IsEmptyMapping() ? nullptr : workspace.file.View();
    result = analyseTemplate(workspace.analysis, bytes, size);
  }
  if (result.ok())
    result = format != nullptr ? checkTemplateWithFormat(workspace.analysis, *format)
                               : checkTemplateAlone(workspace.analysis);
  if (result.failed()) {
    // A composed message lives on in the analysis after the close.
    TearDownVolume(workspace.analysis.volume);
    (void)workspace.file.Close(true);
    return result;
  }
  workspace.loaded = true;
  return result;
}

Status CloseTemplate(TemplateWorkspace& workspace) {
  workspace.loaded = false;
  // The volume is torn down before the file is closed, the same order as after a failed load.
  TearDownVolume(workspace.analysis.volume);
  workspace.analysis.bytes = nullptr;
  workspace.analysis.size = 0;
  // With nothing open this succeeds, so loadTemplate can call it before the first load too.
  if (!workspace.file.IsOpen()) return Status::Success();
  return workspace.file.Close(true);
}

Status BuildNewImage(TemplateWorkspace& workspace, const NewImageChoice& choice, uint8_t* image,
                     const ImageWriting& writing) {
  const DiskFormat* format = DiskFormatOf(choice.format);
  bool withTemplate = choice.templateName[0] != 0;
  if (withTemplate && !workspace.loaded) return Status::Message(legacy_text::kNoFormatChosen);
  // The combined case must be tested before the template-alone case, which would otherwise take it
  // and ignore the format.
  if (withTemplate && format != nullptr)
    return buildFromTemplateAndFormat(workspace.analysis, image, *format, writing);
  if (withTemplate) return buildFromTemplate(workspace.analysis, image, writing);
  if (format == nullptr) return Status::Message(legacy_text::kNoFormatChosen);
  return buildBlankImage(image, *format, writing);
}

}  // namespace bsdos
