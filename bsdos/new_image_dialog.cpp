/*
 * Runs the new-image dialog through the DialogControls interface. The folder is listed into a
 * TemplateList before the dialog opens; Init fills the template list from it, and each selection
 * change reads the rows back into the logic's own `choice` and switches the create buttons. A
 * create button reads the selections once more and loads a chosen template before it closes the
 * dialog. The caller's choice is replaced only after such a close.
 */
#include <cstring>

#include "bsdos/new_image_dialog.h"
#include "common/folder_files.h"

namespace bsdos {
namespace {

const char kEmptyTemplate[] = "Empty template";
const char kReadFolderFailed[] = "Error reading directory contents:\n";
const char kOpenTemplateFailed[] = "Error opening template image.";
constexpr char kNameEnd = '/';

void AddTemplate(void* context, const char* name) {
  auto& list = *static_cast<TemplateList*>(context);
  // Init copies names into a buffer of kLongestListedTemplate + 1 bytes, and a name holding the
  // separator would be cut in two there.
  if (strlen(name) > kLongestListedTemplate || strchr(name, kNameEnd) != nullptr) return;
  Status added = list.names.Append(name);
  KeepFirstFailure(added, list.names.AppendChar(kNameEnd));
  // Two files a.mbd and b.mbd give "a.mbd/b.mbd/" and a count of 2; counting only after the
  // separator is in guarantees Init an end for each counted name.
  if (added.ok()) ++list.count;
}

}  // namespace

void ListTemplates(const char* templatesFolder, TemplateList& list) {
  FolderListing listed = ListFolderFiles(templatesFolder, ".mbd", AddTemplate, &list, &list.osError);
  list.failed = listed == FolderListing::Failed;
}

void NewImageLogic::Init(DialogControls& c) {
  // "Empty template", then every image file of the folder in the order the
  // system lists them, the saved one selected.
  c.ListAdd(IDC_NEW_IMAGE_TEMPLATES, kEmptyTemplate);
  // Row 0 stays selected when the saved template is no longer listed.
  int selected = 0;
  const char* names = templates_.names.CStr();
  char name[kLongestListedTemplate + 1];
  for (uint32_t i = 0; i < templates_.count; ++i) {
    const char* end = strchr(names, kNameEnd);
    size_t length = static_cast<size_t>(end - names);
    memcpy(name, names, length);
    name[length] = 0;
    names = end + 1;
    // The row comes from the list itself instead of being taken as i + 1, and a negative one is
    // never selected.
    int line = c.ListAdd(IDC_NEW_IMAGE_TEMPLATES, name);
    if (line >= 0 && strcmp(name, choice.templateName) == 0) selected = line;
  }
  if (templates_.failed) {
    String text;
    Status made = text.Append(kReadFolderFailed);
    KeepFirstFailure(made, text.Append(folder_));
    c.ErrorBox(made.ok() ? text.CStr() : kReadFolderFailed);
    c.Error(Status::OsError(templates_.osError));
  }
  c.ListSelect(IDC_NEW_IMAGE_TEMPLATES, selected);
  c.ListAdd(IDC_NEW_IMAGE_FORMATS, kFromTemplateCaption);
  // Formats are added in number order after row 0, so the row index and the format number are the
  // same value.
  for (uint32_t number = 1; number <= kDiskFormatCount; ++number)
    c.ListAdd(IDC_NEW_IMAGE_FORMATS, DiskFormatOf(number)->caption);
  c.ListSelect(IDC_NEW_IMAGE_FORMATS, static_cast<int>(choice.format));
  c.FitListWidth(IDC_NEW_IMAGE_TEMPLATES);
  // Needs both selections in place, because it reads them back into choice; a saved template that
  // is not listed is cleared here.
  UpdateButtons(c);
}

void NewImageLogic::Command(DialogControls& c, int id, DialogNotice) {
  if (id == IDC_NEW_IMAGE_TEMPLATES || id == IDC_NEW_IMAGE_FORMATS) {
    UpdateButtons(c);
  } else if (id == IDC_NEW_IMAGE_CREATE_AND_PACK || id == IDC_NEW_IMAGE_CREATE_ONLY) {
    Confirm(c, id);
  } else if (id == kDialogCancel) {
    c.Close(kDialogCancel);
  }
}

bool NewImageLogic::ReadSelections(DialogControls& c) {
  int format = c.ListSelection(IDC_NEW_IMAGE_FORMATS);
  bool formatValid = format >= 0 && format <= static_cast<int>(kDiskFormatCount);
  if (formatValid) choice.format = static_cast<uint32_t>(format);
  int line = c.ListSelection(IDC_NEW_IMAGE_TEMPLATES);
  bool templateValid;
  if (line == 0) {
    memset(choice.templateName, 0, sizeof choice.templateName);
    templateValid = true;
  } else {
    templateValid =
        line > 0 && c.ListLine(IDC_NEW_IMAGE_TEMPLATES, line, choice.templateName, sizeof choice.templateName);
  }
  // Format 0 together with row 0 of the templates leaves nothing to build from.
  return formatValid && templateValid && (choice.format != kFromTemplate || choice.templateName[0] != 0);
}

void NewImageLogic::UpdateButtons(DialogControls& c) {
  bool creatable = ReadSelections(c);
  c.Enable(IDC_NEW_IMAGE_CREATE_AND_PACK, creatable);
  c.Enable(IDC_NEW_IMAGE_CREATE_ONLY, creatable);
}

void NewImageLogic::Confirm(DialogControls& c, int button) {
  if (!ReadSelections(c)) return;
  if (choice.templateName[0] != 0) {
    Status loaded = loadTemplate(workspace_, folder_, choice.templateName, DiskFormatOf(choice.format));
    // The dialog stays open so that another template or format can be picked.
    if (loaded.failed()) {
      c.ErrorBox(kOpenTemplateFailed);
      c.Error(loaded);
      return;
    }
  }
  c.Close(button);
}

intptr_t runNewImageDialog(TemplateWorkspace& workspace, NewImageChoice& choice, const char* templatesFolder,
                           ModuleHandle module, WindowHandle owner) {
  TemplateList templates;
  ListTemplates(templatesFolder, templates);
  NewImageLogic logic(workspace, choice, templatesFolder, templates);
  intptr_t result = ShowDialog(IDD_NEW_IMAGE, logic, owner, module);
  if (result == kCreateAndPack || result == kCreateOnly) choice = logic.choice;
  return result;
}

}  // namespace bsdos
