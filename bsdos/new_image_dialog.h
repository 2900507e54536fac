// The new-image dialog and the template workspace behind it: the user picks a
// disk format, a template image from the templates folder, or both; a chosen
// template is opened and checked before the dialog closes, and stays open in the
// workspace for building the image.
#pragma once
#include <cstdint>

#include "bsdos/disk_formats.h"
#include "bsdos/new_image_ids.h"
#include "common/dialog_logic.h"
#include "common/file_handle.h"
#include "common/status.h"
#include "common/string.h"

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

// The templates a folder offers: the names of its image files of at most
// kLongestListedTemplate characters, in the order the system lists them, and
// whether reading the folder failed (a missing folder is no failure).
struct TemplateList {
  String names;  // each name followed by '/', which no file name holds
  uint32_t count = 0;
  bool failed = false;
  uint32_t osError = 0;
};

// Reads the templates folder's image files ("*.mbd") into `list`.
void listTemplates(const char* templatesFolder, TemplateList& list);

// What the dialog does: the format list ("From template", then the formats)
// and the template list ("Empty template", then the folder's templates), each
// with the saved choice selected; a folder that could not be read is reported
// when the dialog opens. Both create buttons are enabled while the selections
// make an image; pressing one loads and checks a chosen template, which must
// succeed before the dialog closes with that button.
class NewImageLogic : public DialogLogic {
 public:
  NewImageLogic(TemplateWorkspace& workspace, const NewImageChoice& choice, const char* folder,
                TemplateList& templates)
      : choice(choice), workspace_(workspace), folder_(folder), templates_(templates) {}

  NewImageChoice choice;  // the dialog's copy, carried out on a create button

  void Init(DialogControls& c) override;
  void Command(DialogControls& c, int id, DialogNotice notice) override;

 private:
  // Reads both lists into the copy; false when the selections make no image.
  bool ReadSelections(DialogControls& c);
  void UpdateButtons(DialogControls& c);
  void Confirm(DialogControls& c, int button);

  TemplateWorkspace& workspace_;
  const char* folder_;
  TemplateList& templates_;
};

// Shows the dialog over `owner` with `choice` as the initial selection and the
// templates of `templatesFolder`; on a create button `choice` holds the
// selection and a chosen template is loaded in the workspace. Returns
// kCreateAndPack, kCreateOnly or 2 (cancelled); 0 or -1 when the dialog could
// not be shown.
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
