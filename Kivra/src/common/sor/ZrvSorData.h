// A trace with the maker block, whose averaging scale factor multiplies the
// averages count.
#pragma once

#include "common/sor/SorBlockZrvParameters.h"
#include "common/sor/SorData.h"

namespace Quendor::Sor {

class ZrvSorData : public SorData {
public:
  ZrvSorData() { addBlock(ZRVParams); }

  uint32_t getAveragesCount() const override;
  bool setAveragesCount(uint32_t n) override;
  void assign(const ZrvSorData& other);

  SorBlockZrvParameters ZRVParams;
};

}  // namespace Quendor::Sor
