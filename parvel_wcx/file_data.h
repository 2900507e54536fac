// The bytes of a listed file, as testing and extracting read them.
#pragma once

#include "bsdos/view.h"
#include "common/status.h"

namespace parvel {

// Prepares `reader` over the data chain of a file node, read in place with
// ReadChainRun: a live entry's chain strictly, a deleted entry's leniently,
// nothing for a dataLength of 0. 13 when a live entry's chain is invalid.
Status OpenNodeData(const bsdos::DirNode& node, bsdos::ChainReader& reader);

}  // namespace parvel
