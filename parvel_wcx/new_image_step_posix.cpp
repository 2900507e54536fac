// A new image is chosen in the host's form of the new-image dialog; a host
// that draws no forms makes it from the stored choices.
#include "common/dialog_forms.h"
#include "parvel_wcx/new_image_step.h"

Status prepareNewImage(ParvelConfig& config, NewImage& image) {
  return HostDrawsDialogs() ? askNewImage(config, image) : storedNewImage(config, image);
}
