// Our declarations of the extension record that Double Commander hands a
// plug-in after loading it, when the plug-in exports ExtensionInitialize: the
// plug-in's folder, a writable folder for its settings, and the host's message
// box (the host's dialog functions follow it). The record is byte-packed, as
// the host's own (a Pascal packed record); texts are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kExtensionPathSize = 16384;

// The host's message box: its buttons and icon as the Windows flags, its
// answer as the Windows button ids.
using tMessageBoxProc = int (*)(char* text, char* caption, int32_t flags);
enum : int32_t { kHostBoxOk = 0x00000000, kHostBoxIconError = 0x00000010, kHostBoxIconInformation = 0x00000040 };

#pragma pack(push, 1)
struct tExtensionStartupInfo {
  uint32_t StructSize;
  char PluginDir[kExtensionPathSize];
  char PluginConfDir[kExtensionPathSize];
  void* InputBox;
  tMessageBoxProc MessageBox;
  void* DialogBoxLFM;
  void* DialogBoxLRS;
  void* DialogBoxLFMFile;
  void* SendDlgMsg;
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
