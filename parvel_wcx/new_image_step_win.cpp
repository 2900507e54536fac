// Packing into a file that does not exist yet (or is empty) needs the
// new-image dialog, which this build does not have yet: the packing is
// refused with 24 (E_NOT_SUPPORTED) before anything is written, and the frame
// removes the file it created for it.
#include "parvel_wcx/new_image_step.h"

Status prepareNewImage(ParvelConfig&, NewImage&) { return Status::Code(E_NOT_SUPPORTED); }
