#include "analysis/ShortFibreEcho.h"

#include <cmath>

ShortFibreEcho FindShortFibreEcho(const TAutoEvent* const* records, int32_t count, const TAutoEvent& r, double stop,
                                  double frontPeak, double spacingKm)
{
  const double tol = (frontPeak > -3.0 ? 5 : 3) * spacingKm + 0.003;
  // A strong reflection within 30 km whose distance, doubled, is the end's.
  const auto echoOf = [&](const TAutoEvent& e, double peak) {
    return e.PeakLevel > peak && e.LeadEndDist < 30 && std::fabs(2 * e.LeadEndDist - r.LeadEndDist) < tol;
  };
  if (count == 1)
    return echoOf(*records[0], -3.0) ? ShortFibreEcho::OfFirst : ShortFibreEcho::None;
  if (count != 2)
    return ShortFibreEcho::None;
  const TAutoEvent& a = *records[0];
  const TAutoEvent& b = *records[1];
  if (echoOf(b, -3.0))
    return ShortFibreEcho::OfSecond;
  // Bounced between the two reflections and the front: their distances'
  // sum.
  if (a.PeakLevel > -3.0 && b.PeakLevel > -3.0 && b.LeadEndDist < 30 &&
      std::fabs(a.LeadEndDist + b.LeadEndDist - r.LeadEndDist) < tol)
    return ShortFibreEcho::OfPair;
  // The fibre already ends at the first: the second and the end are its
  // echoes.
  if (b.StartLevel < stop && a.PeakLevel > b.PeakLevel - 0.02 && echoOf(a, -5.0))
    return ShortFibreEcho::OfFirst;
  return ShortFibreEcho::None;
}
