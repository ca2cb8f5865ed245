#include "sor/SorBlockFactory.h"

#include "sor/TSorBlockSpecial.h"

std::unique_ptr<TSorBlock> CreateSorBlock(const TString& blockId, uint16_t revision, int32_t size)
{
  // The maker blocks (ZRVEvents, ZRVParams, RFTSParams, RFTSEvents, EmbData)
  // are kept raw, byte for byte, until their classes parse them.
  return std::make_unique<TSorBlockSpecial>(blockId, revision, size);
}
