// The Gostra plug-in's packer entry points: thin translations between the host's
// records and the tape archive.
#include "common/archive_reader.h"
#include "common/error_display.h"
#include "common/host_exports.h"
#include "common/wcx.h"
#include "gostra_wcx/config_dialog.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_archive.h"
#include "gostra_wcx/tape_write.h"

namespace {

constexpr int kCapabilities =
    PK_CAPS_NEW | PK_CAPS_MODIFY | PK_CAPS_MULTIPLE | PK_CAPS_DELETE | PK_CAPS_OPTIONS | PK_CAPS_SEARCHTEXT;
static_assert(kCapabilities == 159, "the capabilities the host is told");

}  // namespace

WCX_READ_EXPORTS(gostra::TapeArchive)

extern "C" {

// The configuration dialog, on the host's user-interface thread over its window.
void WCX_API ConfigurePacker(WindowHandle parent, ModuleHandle module) {
  gostra::RunConfigDialog(parent, module);
}

int WCX_API PackFiles(char* packedFile, char* /*subPath: a tape has no folders*/, char* srcPath, char* addList,
                      int flags) {
  Status result = gostra::PackIntoTape(packedFile, srcPath, addList, (flags & PK_PACK_MOVE_FILES) != 0);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API DeleteFiles(char* packedFile, char* deleteList) {
  Status result = gostra::DeleteFromTape(packedFile, deleteList);
  ShowError(result, nullptr);
  return ToHostCode(result);
}

int WCX_API GetPackerCaps() { return kCapabilities; }

// The plug-in neither changes volumes nor reports progress, so the callbacks
// are not kept.
void WCX_API SetChangeVolProc(void*, tChangeVolProc) {}
void WCX_API SetProcessDataProc(void*, tProcessDataProc) {}

}  // extern "C"

#include PLUGIN_EXPORT_CHECKS
