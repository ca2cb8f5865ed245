#include "common/sor/ZrvSorData.h"

#include <limits>

namespace Quendor::Sor {

uint32_t ZrvSorData::getAveragesCount() const
{
  return static_cast<uint32_t>(ZRVParams.getAveragingScaleFactor()) * static_cast<uint32_t>(FxdParams.NAV);
}

bool ZrvSorData::setAveragesCount(uint32_t n)
{
  constexpr auto kMaxNav = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
  const uint16_t m = ZRVParams.getAveragingScaleFactor();
  if (m != 0 && n % m == 0) {
    if (n / m > kMaxNav)
      return false;
    FxdParams.NAV = static_cast<int32_t>(n / m);
    return true;
  }
  if (n > kMaxNav)
    return false;
  ZRVParams.setAveragingScaleFactor(1);
  FxdParams.NAV = static_cast<int32_t>(n);
  return true;
}

void ZrvSorData::assign(const ZrvSorData& other)
{
  if (&other == this)
    return;
  SorData::assign(other);
  ZRVParams = other.ZRVParams;
}

}  // namespace Quendor::Sor
