// A new image is chosen in the new-image dialog.
#include "parvel_wcx/new_image_step.h"

Status prepareNewImage(ParvelConfig& config, NewImage& image) { return askNewImage(config, image); }
