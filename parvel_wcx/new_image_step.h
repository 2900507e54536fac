// The step of packing that makes an image when the target file does not exist
// yet or is empty: the new-image dialog over the host window, the choice kept
// in the configuration, and the image built in memory.
#pragma once
#include <cstdint>

#include "common/status.h"
#include "bsdos/new_image.h"
#include "parvel_wcx/parvel_config.h"

namespace parvel {

// The new image a packing call makes: the choice, built later straight into
// the working copy (so that no buffer of the image's size is made), or an image
// handed over whole.
struct NewImage {
  bsdos::TemplateWorkspace workspace;  // the chosen template, open until the image is built
  bsdos::NewImageChoice choice = {};
  uint8_t* bytes = nullptr;  // an image handed over whole: a heap block (Allocate) that the packing frees
  uint32_t size = 0;
  bool createOnly = false;   // "Cr&eate only": make the image, pack nothing

  NewImage() = default;
  NewImage(const NewImage&) = delete;
  NewImage& operator=(const NewImage&) = delete;
  ~NewImage();

  // Lays the image out in `image` (`size` bytes, all zero, mapping the file
  // that `writer` writes to): the choice built, or the bytes handed over; then
  // closes the template. Its failures are building's, writing's and closing's.
  Status Build(uint8_t* image, bsdos::DataWriter writer, void* context);
};

// Asks the user for a disk format and/or template with `config` (the packing's
// snapshot, which leaves holding the choice; the choice is also stored in the
// plug-in's configuration and saved), with the template it names opened in
// `image`, ready to be built.
// Cancel gives 21; every other failure is that step's own. A host that draws
// no dialogs gets the image the stored choices name (StoredNewImage).
Status PrepareNewImage(ParvelConfig& config, NewImage& image);

// The choice made in the new-image dialog, as PrepareNewImage describes.
Status AskNewImage(ParvelConfig& config, NewImage& image);
// The choice the stored options name, without asking.
Status StoredNewImage(ParvelConfig& config, NewImage& image);

// The step as the packing frame takes it, so that tests can hand it images.
using NewImageStep = Status (*)(ParvelConfig& config, NewImage& image);

}  // namespace parvel
