/*
 * Passes the MS-DOS time through unchanged; 0x10 is the directory attribute.
 */
#include "common/host_record.h"

const char kHostSeparator = '\\';

int HostFileTime(uint32_t localDosDateTime) { return static_cast<int>(localDosDateTime); }

int HostFileAttr(bool directory) { return directory ? 0x10 : 0; }
