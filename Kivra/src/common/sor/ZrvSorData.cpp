/*
 * Applies the maker block's scale factor and flags to the base trace. The averages getter and
 * setter divide and multiply the same NAV field, and assign copies the base part before the maker
 * block.
 */
#include "common/sor/ZrvSorData.h"

#include <limits>

namespace Quendor::Sor {

uint32_t ZrvSorData::getAveragesCount() const
{
  const uint16_t m = ZRVParams.getAveragingScaleFactor();
  return m != 0 ? static_cast<uint32_t>(FxdParams.NAV) / m : 0;
}

bool ZrvSorData::setAveragesCount(uint32_t n)
{
  constexpr auto kMaxNav = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  const uint16_t m = ZRVParams.getAveragingScaleFactor() != 0 ? ZRVParams.getAveragingScaleFactor() : 1;
  // Checked in 64 bits before any field changes, so a refused count leaves the trace as it was.
  // With a factor of 4 the largest n is 536870911.
  if (static_cast<uint64_t>(n) * m > kMaxNav)
    return false;
  if (m != ZRVParams.getAveragingScaleFactor())
    ZRVParams.setAveragingScaleFactor(m);
  FxdParams.NAV = static_cast<int32_t>(static_cast<uint64_t>(n) * m);
  return true;
}

bool ZrvSorData::positionsOnTimeAxis() const
{
  return GenParams.UO > 0 && !ZRVParams.isEmpty() &&
         (ZRVParams.Flags & SorBlockZrvParameters::kPositionsFromOriginFlag) == 0;
}

void ZrvSorData::assign(const ZrvSorData& other)
{
  if (&other == this)
    return;
  SorData::assign(other);
  ZRVParams = other.ZRVParams;
}

}  // namespace Quendor::Sor
