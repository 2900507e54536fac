/*
 * Stores what Take accepts from the host's record in process-wide variables, which the other
 * functions read. Until Take has run they give null or false.
 */
#include "common/host_services.h"

#include <atomic>
#include <cstring>

namespace host_services {
namespace {

std::atomic<tMessageBoxProc> gMessageBox{nullptr};
std::atomic<tDialogBoxLFMProc> gDialogBoxLFM{nullptr};
std::atomic<tDlgProc> gSendDlgMsg{nullptr};
char gConfigFolder[kExtensionPathSize];
std::atomic<bool> gHaveConfigFolder{false};

}  // namespace

void Take(const tExtensionStartupInfo* info) {
  if (info == nullptr || info->StructSize < offsetof(tExtensionStartupInfo, DialogBoxLFM)) return;
  gMessageBox = info->MessageBox;
  // Both form functions are taken together, and only from a record long enough to hold SendDlgMsg.
  if (info->StructSize >= offsetof(tExtensionStartupInfo, SendDlgMsg) + sizeof(tDlgProc)) {
    gDialogBoxLFM = info->DialogBoxLFM;
    gSendDlgMsg = info->SendDlgMsg;
  }
  size_t length = strnlen(info->PluginConfDir, kExtensionPathSize);
  // A length of kExtensionPathSize means no ending null was found; such a path is ignored, not
  // cut.
  if (length == 0 || length == kExtensionPathSize) return;
  memcpy(gConfigFolder, info->PluginConfDir, length);
  gConfigFolder[length] = 0;
  // Set last, so a reader that sees true finds the whole path copied.
  gHaveConfigFolder = true;
}

const char* ConfigFolder() { return gHaveConfigFolder ? gConfigFolder : nullptr; }

tDialogBoxLFMProc DialogBoxLFM() { return gDialogBoxLFM; }
tDlgProc SendDlgMsg() { return gSendDlgMsg; }

bool ShowBox(const char* text, const char* caption, int32_t flags) {
  tMessageBoxProc box = gMessageBox;
  if (box == nullptr) return false;
  box(const_cast<char*>(text), const_cast<char*>(caption), flags);
  return true;
}

}  // namespace host_services
