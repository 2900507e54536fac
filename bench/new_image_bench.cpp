// New disk images: each format's blank image and each template image made as
// the packing call makes them (a new file given its length, mapped, and the
// image built through the mapping), against writing the same number of bytes
// to a new file from a buffer that is ready.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bsdos/disk_formats.h"
#include "common/file_handle.h"
#include "common/heap.h"
#include "tests/fixtures/mbd_image.h"
#include "tools/host/driver.h"

namespace {

using fixtures::MbdBuilder;
using fixtures::MbdFile;

bool WriteNew(const std::string& path, const void* bytes, size_t size) {
  HANDLE file = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  DeleteFileW(host::FromUtf8(path).c_str());
  return ok && written == size;
}

// A template with directories and files in about a third of a disk.
std::vector<uint8_t> Template() {
  MbdBuilder disk;
  disk.AddDirectory(0, "ROOT", 0);
  for (int d = 1; d < 20; ++d) disk.AddDirectory(d, "DIR" + std::to_string(d), 0);
  for (int i = 0; i < 120; ++i) {
    MbdFile file;
    file.name = "F" + std::to_string(i);
    file.data.assign(5000, static_cast<uint8_t>(i));
    disk.AddFile(i % 20, file);
  }
  return disk.Build();
}

Status WriteToFile(void* context, uint32_t offset, const uint8_t* bytes, uint32_t count) {
  auto* file = static_cast<fileHandle*>(context);
  return file->Seek(offset) && file->Write(bytes, count) ? Status::Success() : Status::Code(E_EWRITE);
}

// Makes the image with `build` as the packing call does: a new file of `size`
// zero bytes, mapped, its runs of sectors written to the file and only its
// boot sector and FAT written through the mapping. Two floors: writing from a
// buffer that is ready, and writing from a fresh buffer of the same size that
// is filled first (what a program pays that makes an image in memory: on
// machines where the first touch of a page is dear, that alone is several
// times the write).
void Measure(const std::string& what, const std::string& path, uint32_t size,
             const std::function<void(uint8_t*, const bsdos::ImageWriting&)>& build) {
  std::vector<uint8_t> ready(size, 0x5A);
  double ours = 0, floor = 0, fresh = 0;
  for (int round = 0; round < 3; ++round) {
    ours += bench::MedianSeconds(15, [&] {
      fileHandle file;
      std::wstring wide = host::FromUtf8(path);
      if (file.Open(reinterpret_cast<const char16_t*>(wide.c_str()), FileOptions::Writing(kCreateAlways)).ok() &&
          file.Seek(size) && file.SetEnd() && file.Map(true))
        build(file.MutableView(), bsdos::ImageWriting{bsdos::ImageStart::kZeros, WriteToFile, &file});
      (void)file.Close(true);
      DeleteFileW(wide.c_str());
    });
    floor += bench::MedianSeconds(15, [&] { WriteNew(path, ready.data(), size); });
    fresh += bench::MedianSeconds(15, [&] {
      void* buffer = HeapAlloc(GetProcessHeap(), 0, size);
      memset(buffer, 0x5A, size);
      WriteNew(path, buffer, size);
      HeapFree(GetProcessHeap(), 0, buffer);
    });
  }
  bench::ReportRatio(what + ", ready buffer", ours / 3, floor / 3, 2.0);
  bench::ReportRatio(what + ", fresh buffer", ours / 3, fresh / 3, 2.0);
}

}  // namespace

int wmain() {
  std::string folder = bench::ScratchFolder("new-image");
  std::string path = folder + "\\new.mbd";
  printf("New images, built and written, against writing as many bytes from a ready buffer:\n");
  for (uint32_t number = 1; number <= bsdos::kDiskFormatCount; ++number) {
    const bsdos::DiskFormat& format = *bsdos::DiskFormatOf(number);
    Measure(std::string("  blank ") + format.caption, path, format.imageSectors * 1024,
            [&](uint8_t* image, const bsdos::ImageWriting& writing) { (void)bsdos::buildBlankImage(image, format, writing); });
  }
  std::vector<uint8_t> bytes = Template();
  bsdos::TemplateAnalysis analysis;
  if (bsdos::analyseTemplate(analysis, bytes.data(), bytes.size()).failed()) {
    printf("  the template does not open\n");
    return 1;
  }
  Measure("  template alone", path, bsdos::NewImageBytes(nullptr, analysis),
          [&](uint8_t* image, const bsdos::ImageWriting& writing) { (void)bsdos::buildFromTemplate(analysis, image, writing); });
  for (uint32_t number = 1; number <= bsdos::kDiskFormatCount; ++number) {
    const bsdos::DiskFormat& format = *bsdos::DiskFormatOf(number);
    Measure(std::string("  template on ") + format.caption, path, format.imageSectors * 1024,
            [&](uint8_t* image, const bsdos::ImageWriting& writing) { (void)bsdos::buildFromTemplateAndFormat(analysis, image, format, writing); });
  }
  bench::RemoveTree(folder);
  return 0;
}
