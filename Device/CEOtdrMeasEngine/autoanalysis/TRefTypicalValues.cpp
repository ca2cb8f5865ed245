/*
 * Maps a wavelength to a typical fibre attenuation through a small fixed table.
 */
#include "analysis/TRefTypicalValues.h"

namespace {

struct TypicalAttenuationRow {
  uint16_t wavelength;  // nm
  double attenuation;   // dB/km
};

constexpr TypicalAttenuationRow TypicalAttenuationTable[] = {
    {1310, 0.3},
    {1550, 0.19},
    {1625, 0.22},
    {1626, 0.2},
};

constexpr double DefaultAttenuation = 0.2;

}  // namespace

double TRefTypicalValues::GetAttenuation(uint16_t wavelength)
{
  // Matches must be exact, nothing is interpolated: 1549 misses the 1550 row and gets 0.2, not
  // 0.19.
  for (const TypicalAttenuationRow& row : TypicalAttenuationTable)
    if (row.wavelength == wavelength)
      return row.attenuation;
  return DefaultAttenuation;
}
