// Our declarations of the extension record that Double Commander hands a
// plug-in after loading it, when the plug-in exports ExtensionInitialize: the
// plug-in's folder, a writable folder for its settings, and the host's message
// box and its forms. The record is byte-packed, as
// the host's own (a Pascal packed record); texts are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kExtensionPathSize = 16384;

// The host's message box: its buttons and icon as the Windows flags, its
// answer as the Windows button ids.
using tMessageBoxProc = int (*)(char* text, char* caption, int32_t flags);
enum : int32_t { kHostBoxOk = 0x00000000, kHostBoxIconError = 0x00000010, kHostBoxIconInformation = 0x00000040 };

// The host's forms: a dialog in Lazarus form text, shown modally, whose
// procedure gets the events of its controls (named as in the form text) and
// sends them messages through SendDlgMsg. Non-zero when the form ended with OK.
using tDlgProc = intptr_t (*)(uintptr_t dialog, char* itemName, intptr_t message, intptr_t wParam, intptr_t lParam);
using tDialogBoxLFMProc = int32_t (*)(intptr_t lfmData, uint32_t dataSize, tDlgProc dlgProc);
enum : intptr_t {
  kDmClose = 1,
  kDmEnable = 2,
  kDmGetText = 6,
  kDmSetFocus = 10,
  kDmSetText = 12,
  kDmSetMaxTextLength = 13,
  kDmShowItem = 15,
  kDmGetCheck = 16,
  kDmSetCheck = 17,
  kDmListGetItem = 18,
  kDmListGetItemIndex = 19,
  kDmListSetItemIndex = 20,
  kDmListAddStr = 23,
  kDmListGetCount = 27,
  kDnClick = 0x1001,
  kDnChange = 0x1003,
  kDnInitDialog = 0x1005,
  kDnClose = kDmClose,
};

#pragma pack(push, 1)
struct tExtensionStartupInfo {
  uint32_t StructSize;
  char PluginDir[kExtensionPathSize];
  char PluginConfDir[kExtensionPathSize];
  void* InputBox;
  tMessageBoxProc MessageBox;
  tDialogBoxLFMProc DialogBoxLFM;
  void* DialogBoxLRS;
  void* DialogBoxLFMFile;
  tDlgProc SendDlgMsg;
  // More of the host's functions follow, and room reserved for later ones.
};
#pragma pack(pop)

static_assert(offsetof(tExtensionStartupInfo, PluginDir) == 4 &&
                  offsetof(tExtensionStartupInfo, PluginConfDir) == 4 + kExtensionPathSize &&
                  offsetof(tExtensionStartupInfo, InputBox) == 4 + 2 * kExtensionPathSize &&
                  offsetof(tExtensionStartupInfo, MessageBox) == 4 + 2 * kExtensionPathSize + sizeof(void*) &&
                  offsetof(tExtensionStartupInfo, SendDlgMsg) == 4 + 2 * kExtensionPathSize + 5 * sizeof(void*),
              "tExtensionStartupInfo: the host's packed layout");

using tExtensionInitializeProc = void (*)(tExtensionStartupInfo* startupInfo);
