// A trace with the maker block: its averaging scale factor divides NAV into
// the averages count, as the instrument counts them, and its origin mark
// tells how the file holds positions.
#pragma once

#include "common/sor/SorBlockZrvParameters.h"
#include "common/sor/SorData.h"

namespace Quendor::Sor {

class ZrvSorData : public SorData {
public:
  ZrvSorData() { addBlock(ZRVParams); }

  // NAV / the averaging scale factor (0 for a factor of 0).
  uint32_t getAveragesCount() const override;
  // NAV = n x the factor; a factor of 0 becomes 1.
  bool setAveragesCount(uint32_t n) override;
  // This system's files without the origin mark whose user offset is
  // positive.
  bool positionsOnTimeAxis() const override;
  void assign(const ZrvSorData& other);

  SorBlockZrvParameters ZRVParams;
};

}  // namespace Quendor::Sor
