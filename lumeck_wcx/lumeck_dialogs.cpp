/*
 * Runs the two dialogs, or their substitutes when the host draws none. The new-image dialog works
 * on its own copy of the configuration: Init fills the controls from it, and each change to the
 * count, the box or the path goes through Update, which reads the controls back and derives the
 * size line, the message and the enabled states. OK reads them once more before closing, and the
 * copy returns to the caller only with that result.
 */
#include "lumeck_wcx/lumeck_dialogs.h"

#include "common/about_box.h"
#include "common/about_text.h"
#include "common/heap.h"
#include "common/utf.h"
#include "lumeck_wcx/lumeck_ids.h"
#include "lumeck_wcx/mbh_format.h"

namespace lumeck {

const char kDiskCountMessage[] = "Please enter number between 1 and 1000000000";

namespace {

constexpr size_t kCountDigits = 10;  // 1000000000 is the largest count
constexpr size_t kTemplatePathUnits = kTemplatePathSize - 1;

// The count edit's value, or -1. The whole text is read, whatever its length:
// a program may set more than the ten digits a user can type.
int64_t DiskCount(DialogControls& c) {
  // Ten digits, the terminator and one spare unit. A length up to 11 therefore means the whole
  // text fitted; from 12 on it is read again into a heap buffer of its full length.
  char16_t field[kCountDigits + 2];
  size_t length = c.ReadText(IDC_NEW_DISK_COUNT, field, sizeof field / sizeof field[0]);
  if (length == 0) return -1;
  if (length < sizeof field / sizeof field[0]) return ParseDiskCount(field);
  auto* text = static_cast<char16_t*>(Allocate((length + 1) * sizeof(char16_t)));
  // Without memory for the long text the count is treated as unusable, so OK stays disabled.
  if (text == nullptr) return -1;
  (void)c.ReadText(IDC_NEW_DISK_COUNT, text, length + 1);
  int64_t count = ParseDiskCount(text);
  Free(text);
  return count;
}

}  // namespace

void RunConfigDialog(WindowHandle parent, ModuleHandle module) {
  if (!HostDrawsDialogs()) {
    String path;
    // The box takes UTF-8 while the settings path is UTF-16; if the conversion fails, no box
    // appears.
    if (AppendUtf8(path, LumeckSettingsPath()).ok()) ShowAboutBox("Lumeck", kLumeckWhatItDoes, path.CStr());
    return;
  }
  LumeckConfigLogic logic;
  (void)ShowDialog(IDD_LUMECK_CONFIG, logic, parent, module);
}

intptr_t runNewImageDialog(LumeckConfig& config, WindowHandle owner, ModuleHandle module) {
  if (!HostDrawsDialogs()) return kDialogOk;
  LumeckNewImageLogic logic(config);
  intptr_t result = ShowDialog(IDD_LUMECK_NEW_IMAGE, logic, owner, module);
  if (result == kDialogOk) config = logic.config;
  return result;
}

void LumeckConfigLogic::Init(DialogControls& c) {
  String about;
  if (ComposeAboutText(about, "Lumeck", kLumeckWhatItDoes).ok()) c.SetText(IDC_CONFIG_ABOUT, about.CStr());
  c.SetText(IDC_CONFIG_SETTINGS_PATH, LumeckSettingsPath());
  c.SetText(IDC_MESSAGE_LINE, "");
  c.SetVisible(IDC_MESSAGE_LINE, false);
  c.Enable(kDialogOk, true);
}

void LumeckConfigLogic::Command(DialogControls& c, int id, DialogNotice) {
  if (id == kDialogOk || id == kDialogCancel) c.Close(id);
}

void LumeckNewImageLogic::Init(DialogControls& c) {
  c.LimitText(IDC_NEW_DISK_COUNT, kCountDigits);
  char16_t count[21];
  FormatUnsigned(config.newImageDiskCount, count);
  c.SetText(IDC_NEW_DISK_COUNT, count);
  c.SetChecked(IDC_NEW_FILL_FROM_TEMPLATE, config.fillFromTemplate);
  c.LimitText(IDC_NEW_TEMPLATE_PATH, kTemplatePathUnits);
  c.SetText(IDC_NEW_TEMPLATE_PATH, config.lastMbdTemplate);
  // Comes after all three controls are filled, because Update reads them back into `config`: a
  // path field still empty would replace the stored path.
  Update(c);
  c.Focus(IDC_NEW_DISK_COUNT);
}

void LumeckNewImageLogic::Command(DialogControls& c, int id, DialogNotice) {
  if (id == kDialogOk) {
    // With an unusable count the dialog stays open.
    if (ReadControls(c)) c.Close(kDialogOk);
  } else if (id == kDialogCancel) {
    c.Close(kDialogCancel);
  } else if (id == IDC_NEW_TEMPLATE_PATH || id == IDC_NEW_DISK_COUNT || id == IDC_NEW_FILL_FROM_TEMPLATE) {
    Update(c);
  }
}

bool LumeckNewImageLogic::ReadControls(DialogControls& c) {
  int64_t count = DiskCount(c);
  config.fillFromTemplate = c.IsChecked(IDC_NEW_FILL_FROM_TEMPLATE);
  // A longer path (set past the typing limit) is cut to its field.
  (void)c.ReadText(IDC_NEW_TEMPLATE_PATH, config.lastMbdTemplate, kTemplatePathSize);
  // Tested only after the box and path are stored, so those stay current while the count is being
  // edited. An empty count field returns false here and leaves the last usable number in `config`.
  if (count < 0) return false;
  config.newImageDiskCount = static_cast<uint32_t>(count);
  return true;
}

void LumeckNewImageLogic::Update(DialogControls& c) {
  bool valid = ReadControls(c);
  c.SetText(IDC_MESSAGE_LINE, valid ? "" : kDiskCountMessage);
  // Starts empty, so an unusable count clears the size line instead of leaving the previous size.
  char16_t size[kImageSizeTextSize] = {};
  if (valid) FormatImageSize(config.newImageDiskCount, size);
  c.SetText(IDC_NEW_IMAGE_SIZE, size);
  c.Enable(IDC_NEW_TEMPLATE_PATH, config.fillFromTemplate);
  c.Enable(kDialogOk, valid);
}

}  // namespace lumeck
