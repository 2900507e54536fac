// The Parvel packer plug-in's entry points: thin translations between the
// host's records and the open archive.
#include "common/archive_reader.h"
#include "common/error_display.h"
#include "common/host_exports.h"
#include "common/wcx.h"
#include "parvel_wcx/archive.h"
#include "parvel_wcx/config_dialog.h"
#include "parvel_wcx/parvel_config.h"
#include "parvel_wcx/update.h"

WCX_READ_EXPORTS(parvel::ArchiveHandle)

extern "C" {

// The configuration dialog, on the host's user-interface thread over its window.
void WCX_API ConfigurePacker(WindowHandle parent, ModuleHandle module) {
  parvel::RunConfigDialog(parent, module);
}

int WCX_API PackFiles(char* packedFile, char* subPath, char* srcPath, char* addList, int flags) {
  Status result = parvel::PackIntoImage(packedFile, subPath, srcPath, addList, flags, parvel::PrepareNewImage);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API DeleteFiles(char* packedFile, char* deleteList) {
  Status result = parvel::DeleteFromImage(packedFile, deleteList);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API GetPackerCaps() {
  return PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_DELETE | PK_CAPS_OPTIONS |
         PK_CAPS_SEARCHTEXT;
}

// The plug-in neither changes volumes nor reports progress, so the callbacks
// are not kept.
void WCX_API SetChangeVolProc(void*, tChangeVolProc) {}
void WCX_API SetProcessDataProc(void*, tProcessDataProc) {}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
