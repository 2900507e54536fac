// How the host's header records carry a listed entry on this platform: the
// separator between the components of a name inside an archive, the entry's
// time and its attributes. Windows hosts take "\", an MS-DOS date and time,
// and the DOS attributes; the Linux host takes "/", Unix time in seconds and
// an st_mode.
#pragma once
#include <cstdint>

extern const char kHostSeparator;

// The record's FileTime of an entry's local MS-DOS date and time.
int HostFileTime(uint32_t localDosDateTime);
// The record's FileAttr of a file or a directory.
int HostFileAttr(bool directory);
