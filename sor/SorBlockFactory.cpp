/*
 * Creates the block object that fits a block's id. A fixed table links known ids to maker
 * functions, and an id not in it gets a generic block, so the caller always receives an object.
 */
#include "sor/SorBlockFactory.h"

#include "sor/TSorBlockEmbData.h"
#include "sor/TSorBlockRFTSEvents.h"
#include "sor/TSorBlockRFTSParameters.h"
#include "sor/TSorBlockSpecial.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorBlockZRVParameters.h"

namespace {

// Gives each block class a maker with the same signature, so that plain function pointers fit in
// one table.
template <typename T>
std::unique_ptr<TSorBlock> Make()
{
  return std::make_unique<T>();
}

struct MakerClass {
  const char* id;
  std::unique_ptr<TSorBlock> (*make)();
};

constexpr MakerClass MakerClasses[] = {
    {"ZRVEvents", &Make<TSorBlockZRVEvents>},       {"ZRVParams", &Make<TSorBlockZRVParameters>},
    {"RFTSParams", &Make<TSorBlockRFTSParameters>}, {"RFTSEvents", &Make<TSorBlockRFTSEvents>},
    {"EmbData", &Make<TSorBlockEmbData>},
};

}  // namespace

// A known block gets only its revision here and `size` is not used. The generic block takes the
// id, revision and size, since its class does not imply them.
std::unique_ptr<TSorBlock> CreateSorBlock(const TString& blockId, uint16_t revision, int32_t size)
{
  for (const MakerClass& maker : MakerClasses)
    if (blockId.Equals(maker.id)) {
      std::unique_ptr<TSorBlock> block = maker.make();
      block->RevisionNo = revision;
      return block;
    }
  return std::make_unique<TSorBlockSpecial>(blockId, revision, size);
}
