#include <windows.h>

#include <cstring>

#include "common/about_text.h"
#include "common/heap.h"
#include "lumeck_wcx/lumeck_dialogs.h"
#include "lumeck_wcx/lumeck_ids.h"
#include "lumeck_wcx/mbh_format.h"

const char kDiskCountMessage[] = "Please enter number between 1 and 1000000000";

namespace {


constexpr size_t kCountDigits = 10;  // 1000000000 is the largest count
constexpr size_t kTemplatePathUnits = kTemplatePathSize - 1;

class ConfigDialog : public Dialog<IDD_LUMECK_CONFIG> {
 public:
  bool OnInit(uintptr_t, intptr_t) override {
    String about;
    if (ComposeAboutText(about, "Lumeck", kLumeckWhatItDoes).ok()) SetItemText(IDC_CONFIG_ABOUT, about.CStr());
    SetItemText(IDC_CONFIG_SETTINGS_PATH, LumeckSettingsPath());
    SetItemText(IDC_MESSAGE_LINE, "");
    ShowItem(IDC_MESSAGE_LINE, false);
    ready = true;
    EnableItem(IDOK, true);
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND || !ready) return false;
    int id = CommandId(wParam);
    if (id == IDOK || id == IDCANCEL) CloseWith(id);
    return true;
  }
};

class NewImageDialog : public Dialog<IDD_LUMECK_NEW_IMAGE> {
 public:
  explicit NewImageDialog(const LumeckConfig& config) : config(config) {}

  LumeckConfig config;  // the dialog's copy, read back on OK

  bool OnInit(uintptr_t, intptr_t) override {
    MakeMessageLineBold();
    LimitItemText(IDC_NEW_DISK_COUNT, kCountDigits);
    char16_t count[21];
    FormatUnsigned(config.newImageDiskCount, count);
    SetItemText(IDC_NEW_DISK_COUNT, count);
    CheckItem(IDC_NEW_FILL_FROM_TEMPLATE, config.fillFromTemplate);
    LimitItemText(IDC_NEW_TEMPLATE_PATH, kTemplatePathUnits);
    SetItemText(IDC_NEW_TEMPLATE_PATH, config.lastMbdTemplate);
    ready = true;
    Update();
    PostMessageW(reinterpret_cast<HWND>(window), WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(Item(IDC_NEW_DISK_COUNT)), TRUE);
    return true;
  }

  bool OnMessage(uint32_t message, uintptr_t wParam, intptr_t) override {
    if (message != WM_COMMAND || !ready) return false;
    int id = CommandId(wParam);
    if (id == IDOK) {
      if (ReadControls()) CloseWith(IDOK);
    } else if (id == IDCANCEL) {
      CloseWith(IDCANCEL);
    } else if (id == IDC_NEW_TEMPLATE_PATH || id == IDC_NEW_DISK_COUNT || id == IDC_NEW_FILL_FROM_TEMPLATE) {
      Update();
    }
    return true;
  }

 private:
  // The count edit's value, or -1. The whole text is read, whatever its length:
  // a program may set more than the ten digits a user can type.
  int64_t DiskCount() {
    HWND edit = reinterpret_cast<HWND>(Item(IDC_NEW_DISK_COUNT));
    int length = GetWindowTextLengthW(edit);
    if (length <= 0) return -1;
    auto* text = static_cast<char16_t*>(Allocate((size_t(length) + 1) * sizeof(char16_t)));
    if (text == nullptr) return -1;
    GetWindowTextW(edit, reinterpret_cast<wchar_t*>(text), length + 1);
    int64_t count = ParseDiskCount(text);
    Free(text);
    return count;
  }

  // Reads the controls into the copy; false while the count is not usable.
  bool ReadControls() {
    int64_t count = DiskCount();
    config.fillFromTemplate = IsItemChecked(IDC_NEW_FILL_FROM_TEMPLATE);
    ReadItemText(IDC_NEW_TEMPLATE_PATH, config.lastMbdTemplate, kTemplatePathSize);
    if (count < 0) return false;
    config.newImageDiskCount = static_cast<uint32_t>(count);
    return true;
  }

  void Update() {
    bool valid = ReadControls();
    SetItemText(IDC_MESSAGE_LINE, valid ? "" : kDiskCountMessage);
    char16_t size[kImageSizeTextSize] = {};
    if (valid) FormatImageSize(config.newImageDiskCount, size);
    SetItemText(IDC_NEW_IMAGE_SIZE, size);
    EnableItem(IDC_NEW_TEMPLATE_PATH, config.fillFromTemplate);
    EnableItem(IDOK, valid);
  }
};

}  // namespace

void runConfigDialog(WindowHandle parent, ModuleHandle module) {
  ConfigDialog dialog;
  (void)dialog.Show(parent, module);
}

intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module) {
  NewImageDialog dialog(config);
  intptr_t result = dialog.Show(owner, module);
  if (result == IDOK) config = dialog.config;
  return result;
}
