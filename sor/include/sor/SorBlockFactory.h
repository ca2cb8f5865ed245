// Makes the block object for an identifier that has no standard block of
// its own: the maker blocks and any block this program does not know.
// A name without a parsing class gets a raw block that keeps its bytes.
#pragma once

#include <memory>

#include "sor/TSorBlock.h"

// size: the block's size as the Map lists it (0 for a new, empty block).
std::unique_ptr<TSorBlock> CreateSorBlock(const TString& blockId, uint16_t revision, int32_t size);
