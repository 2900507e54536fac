// Building a new disk image as the user chose it: a disk format, a template
// image from the templates folder, or both. The chosen template is opened and
// checked in a workspace that lives until the image is built.
#pragma once
#include <cstdint>

#include "bsdos/disk_formats.h"
#include "common/file_handle.h"
#include "common/status.h"

namespace bsdos {

// What the user chose: a format number (0 "From template", 1..8 a row) and the
// template's file name in the templates folder (empty: no template).
struct NewImageChoice {
  uint32_t format;
  char templateName[kTemplateNameSize];
};

// The chosen template, opened read-only and mapped, and its analysis. Lives
// until the end of the packing call.
struct TemplateWorkspace {
  fileHandle file;
  TemplateAnalysis analysis;
  bool loaded = false;
};

// Opens `name` in the templates folder (as images are opened for listing),
// analyses it and checks it against `format` (null: the template alone). On
// failure the template is closed again.
Status loadTemplate(TemplateWorkspace& workspace, const char* templatesFolder, const char* name,
                    const DiskFormat* format);
// Closes the template file, if one is open.
Status CloseTemplate(TemplateWorkspace& workspace);

// Builds the chosen image into `image` of NewImageBytes() bytes: a blank
// format, the loaded template alone, or the template on the format, written
// as `writing` says.
Status BuildNewImage(TemplateWorkspace& workspace, const NewImageChoice& choice, uint8_t* image,
                     const ImageWriting& writing = {});

}  // namespace bsdos
