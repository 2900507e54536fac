/*
 * Shows the new-image dialog with Win32 list box messages. FillTemplates searches the folder
 * itself while the dialog opens, and OnInit then adds the formats and sets `ready`, before which
 * OnMessage takes no commands. From then on a command from either list copies both selections into
 * `choice` and updates the buttons, and a create button loads a chosen template before the dialog
 * closes. The caller's choice is overwritten only when a create button ended the dialog.
 */
#include <windows.h>

#include <cstring>

#include "bsdos/new_image_dialog.h"
#include "common/string.h"

namespace bsdos {
namespace {

const char kEmptyTemplate[] = "Empty template";
const char kReadFolderFailed[] = "Error reading directory contents:\n";
const char kOpenTemplateFailed[] = "Error opening template image.";

bool IsFolder(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class NewImageDialog : public Dialog<IDD_NEW_IMAGE> {
 public:
  NewImageDialog(TemplateWorkspace& workspace, const NewImageChoice& choice, const char* folder)
      : choice(choice), workspace_(workspace), folder_(folder) {}

  NewImageChoice choice;  // the dialog's copy, carried out on a create button

  bool OnInit(uintptr_t, intptr_t) override {
    FillTemplates();
    SendItem(IDC_NEW_IMAGE_FORMATS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFromTemplateCaption));
    for (uint32_t number = 1; number <= kDiskFormatCount; ++number)
      SendItem(IDC_NEW_IMAGE_FORMATS, LB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(diskFormat(number)->caption));
    // Row 0 is "From template" and the formats are added in number order, so choice.format serves
    // as the row.
    SendItem(IDC_NEW_IMAGE_FORMATS, LB_SETCURSEL, choice.format, 0);
    FitListBoxExtent(Item(IDC_NEW_IMAGE_TEMPLATES));
    // Commands arriving while the lists are being filled are ignored until here, so half-filled
    // lists are not read into choice.
    ready = true;
    UpdateButtons();
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND || !ready) return false;
    int id = CommandId(wParam);
    if (id == IDC_NEW_IMAGE_TEMPLATES || id == IDC_NEW_IMAGE_FORMATS) {
      UpdateButtons();
    } else if (id == IDC_NEW_IMAGE_CREATE_AND_PACK || id == IDC_NEW_IMAGE_CREATE_ONLY) {
      Confirm(id);
    } else if (id == IDCANCEL) {
      CloseWith(IDCANCEL);
    }
    // Every command counts as handled once the dialog is ready, including ids not tested above.
    return true;
  }

 private:
  // The lines offered: "Empty template", then every image file of the folder
  // in the order the system lists them, the saved one selected.
  void FillTemplates() {
    ListAdd(kEmptyTemplate);
    int selected = 0;
    // An empty path or a missing folder is no failure; the list then holds only its first line.
    if (folder_[0] != 0 && IsFolder(folder_)) {
      String pattern;
      Status made = pattern.Append(folder_);
      KeepFirstFailure(made, pattern.AppendPath("*.mbd"));
      WIN32_FIND_DATAA found;
      HANDLE search = made.ok() ? FindFirstFileA(pattern.CStr(), &found) : INVALID_HANDLE_VALUE;
      DWORD error = search == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
      // No search was started in this case, so the value from GetLastError says nothing about it
      // and is replaced.
      if (!made.ok()) error = ERROR_NOT_ENOUGH_MEMORY;
      while (search != INVALID_HANDLE_VALUE) {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            strlen(found.cFileName) <= kLongestListedTemplate) {
          int line = ListAdd(found.cFileName);
          if (line >= 0 && strcmp(found.cFileName, choice.templateName) == 0) selected = line;
        }
        if (!FindNextFileA(search, &found)) {
          // The error is read before FindClose, which may change it.
          error = GetLastError();
          FindClose(search);
          search = INVALID_HANDLE_VALUE;
        }
      }
      // ERROR_NO_MORE_FILES is the normal end of the walk; after another error the names already
      // added stay in the list.
      if (error != ERROR_NO_MORE_FILES) ShowFolderFailure(error);
    }
    SendItem(IDC_NEW_IMAGE_TEMPLATES, LB_SETCURSEL, selected, 0);
  }

  int ListAdd(const char* line) {
    // LB_ADDSTRING returns the new row, or a negative value on failure, which FillTemplates checks
    // before selecting it.
    return static_cast<int>(
        SendItem(IDC_NEW_IMAGE_TEMPLATES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)));
  }

  void ShowFolderFailure(DWORD error) {
    String text;
    Status made = text.Append(kReadFolderFailed);
    KeepFirstFailure(made, text.Append(folder_));
    ShowErrorBox(made.ok() ? text.CStr() : kReadFolderFailed, window);
    ShowError(Status::OsError(error), window);
  }

  // Reads both lists into the copy; false when a selection is not usable.
  bool ReadSelections(bool* formatValid, bool* templateValid) {
    // Without a selection LB_GETCURSEL returns LB_ERR, which is -1 and fails the range check.
    LRESULT format = SendItem(IDC_NEW_IMAGE_FORMATS, LB_GETCURSEL, 0, 0);
    *formatValid = format >= 0 && format <= static_cast<LRESULT>(kDiskFormatCount);
    if (*formatValid) choice.format = static_cast<uint32_t>(format);
    LRESULT line = SendItem(IDC_NEW_IMAGE_TEMPLATES, LB_GETCURSEL, 0, 0);
    // Row 0 is the empty template; its caption must not be taken for a file name.
    if (line == 0) {
      memset(choice.templateName, 0, sizeof choice.templateName);
      *templateValid = true;
    } else {
      *templateValid = line > 0 && ReadListLine(Item(IDC_NEW_IMAGE_TEMPLATES), static_cast<int>(line),
                                                choice.templateName, sizeof choice.templateName);
    }
    return *formatValid && *templateValid &&
           (choice.format != kFromTemplate || choice.templateName[0] != 0);
  }

  bool Creatable() {
    bool formatValid, templateValid;
    return ReadSelections(&formatValid, &templateValid);
  }

  void UpdateButtons() {
    bool creatable = Creatable();
    EnableItem(IDC_NEW_IMAGE_CREATE_AND_PACK, creatable);
    EnableItem(IDC_NEW_IMAGE_CREATE_ONLY, creatable);
  }

  void Confirm(int button) {
    if (!Creatable()) return;
    if (choice.templateName[0] != 0) {
      Status loaded = loadTemplate(workspace_, folder_, choice.templateName, diskFormat(choice.format));
      if (loaded.failed()) {
        ShowErrorBox(kOpenTemplateFailed, window);
        ShowError(loaded, window);
        return;
      }
    }
    CloseWith(button);
  }

  TemplateWorkspace& workspace_;
  const char* folder_;
};

}  // namespace

intptr_t runNewImageDialog(TemplateWorkspace& workspace, NewImageChoice& choice,
                           const char* templatesFolder, ModuleHandle module, WindowHandle owner) {
  NewImageDialog dialog(workspace, choice, templatesFolder);
  intptr_t result = dialog.Show(owner, module);
  // The dialog's copy may have changed before a cancel; it is dropped then.
  if (result == kCreateAndPack || result == kCreateOnly) choice = dialog.choice;
  return result;
}

}  // namespace bsdos
