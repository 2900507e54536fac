// The bytes of a listed file, as testing and extracting read them.
#pragma once
#include <cstdint>

#include "bsdos/view.h"
#include "common/status.h"

// Reads the data chain of a file node into a new heap block (free it with
// Free): a live entry's chain strictly, a deleted entry's leniently, nothing
// for a dataLength of 0. 13 when a live entry's chain is invalid; 11 (not
// shown) when there is no memory for the block.
Status readFileData(const bsdos::DirNode& node, uint8_t** data, uint32_t* length);
