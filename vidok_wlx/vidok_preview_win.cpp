// Thumbnails for the host's thumbnail view (Windows only): a screen's picture
// resampled into the largest 4:3 size that fits the cell asked for, as a
// bitmap of the display's format that the host then owns. Programs get none.
#include <windows.h>

#include "common/host_exports.h"
#include "common/wcx.h"
#include "common/wlx.h"
#include "vidok_wlx/document.h"
#include "vidok_wlx/lister.h"
#include "vidok_wlx/screen.h"

namespace {

template <typename Ch>
HBITMAP Preview(const Ch* file, int width, int height) {
  if (file == nullptr) return nullptr;
  vidok::Document document;
  if (document.Load(file, vidok::LineEnds::CrLf).failed() || document.Kind() != vidok::FileKind::Screen)
    return nullptr;
  uint32_t pictureWidth = 0, pictureHeight = 0;
  vidok::ThumbnailSize(width, height, &pictureWidth, &pictureHeight);
  vidok::RgbImage picture;
  if (pictureWidth == 0 || picture.MakeScaled(document.Indices(), pictureWidth, pictureHeight).failed())
    return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(pictureWidth);
  info.bmiHeader.biHeight = -static_cast<LONG>(pictureHeight);  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, static_cast<int>(pictureWidth), static_cast<int>(pictureHeight));
  if (bitmap != nullptr && SetDIBits(screen, bitmap, 0, pictureHeight, picture.Pixels(), &info, DIB_RGB_COLORS) == 0) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

extern "C" {

// contentbuf holds the file's first bytes; the viewer reads the file itself,
// since what a file is may depend on its creation time.
WlxBitmap WLX_API ListGetPreviewBitmap(char* fileToLoad, int width, int height, char*, int) {
  return Preview(fileToLoad, width, height);
}

WlxBitmap WLX_API ListGetPreviewBitmapW(HostWideChar* fileToLoad, int width, int height, char*, int) {
  return Preview(reinterpret_cast<const char16_t*>(fileToLoad), width, height);
}

}  // extern "C"

#include PLUGIN_WINDOWS_EXPORT_CHECKS
