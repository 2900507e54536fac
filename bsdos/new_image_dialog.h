// The new-image dialog: the user picks a disk format, a template image from the
// templates folder, or both; a chosen template is opened and checked before the
// dialog closes, and stays open in the workspace (bsdos/new_image.h) for
// building the image.
#pragma once
#include <cstdint>

#include "bsdos/new_image.h"
#include "bsdos/new_image_ids.h"
#include "common/dialog_logic.h"
#include "common/status.h"
#include "common/string.h"

namespace bsdos {

// Template files with longer names are not offered.
constexpr uint32_t kLongestListedTemplate = 94;
constexpr intptr_t kCreateAndPack = IDC_NEW_IMAGE_CREATE_AND_PACK;
constexpr intptr_t kCreateOnly = IDC_NEW_IMAGE_CREATE_ONLY;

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
void ListTemplates(const char* templatesFolder, TemplateList& list);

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

}  // namespace bsdos
