/*
 * Maps a Status to the host's number; a set hostCode outranks osError.
 */
#include "common/status.h"

int ToHostCode(Status status) {
  if (!status.failed()) return 0;
  if (status.hostCode != 0) return status.hostCode;
  if ((status.flags & StatusOsError) && status.osError == kOsErrorNotEnoughMemory)
    return E_NO_MEMORY;
  return 1;
}
