// The new-image dialog and the template workspace behind it: the user picks a
// disk format, a template image from the templates folder, or both; a chosen
// template is opened and checked before the dialog closes, and stays open in the
// workspace for building the image.
#pragma once
#include <cstdint>

#include "bsdos/disk_formats.h"
#include "bsdos/new_image_ids.h"
#include "common/dialog.h"
#include "common/file_handle.h"
#include "common/status.h"

namespace bsdos {

// Template files with longer names are not offered.
constexpr uint32_t kLongestListedTemplate = 94;
constexpr intptr_t kCreateAndPack = IDC_NEW_IMAGE_CREATE_AND_PACK;
constexpr intptr_t kCreateOnly = IDC_NEW_IMAGE_CREATE_ONLY;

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

// Shows the dialog over `owner` with `choice` as the initial selection; on a
// create button `choice` holds the selection and a chosen template is loaded in
// the workspace. Returns kCreateAndPack, kCreateOnly or 2 (cancelled); 0 or -1
// when the dialog could not be shown.
intptr_t runNewImageDialog(TemplateWorkspace& workspace, NewImageChoice& choice,
                           const char* templatesFolder, ModuleHandle module, WindowHandle owner);

// Opens `name` in the templates folder (as images are opened for listing),
// analyses it and checks it against `format` (null: the template alone). On
// failure the template is closed again.
Status loadTemplate(TemplateWorkspace& workspace, const char* templatesFolder, const char* name,
                    const DiskFormat* format);
// Closes the template file, if one is open.
Status closeTemplate(TemplateWorkspace& workspace);

// Builds the chosen image into `image` of newImageBytes() bytes: a blank
// format, the loaded template alone, or the template on the format.
Status buildNewImage(TemplateWorkspace& workspace, const NewImageChoice& choice, uint8_t* image);

}  // namespace bsdos
