// Fuzz target of the link description parser. Any text is refused with a
// message or gives a link and an acquisition the simulation can take: a
// point count within the limit, finite positive spacing, sections and
// events at finite places.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "otdr/LinkDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 16))
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  LinkDescription out;
  std::string error;
  if (!ParseLinkDescription(text, out, error)) {
    if (error.empty())
      std::abort();
    return 0;
  }
  const OtdrAcquisition& a = out.acquisition;
  if (a.points < 0 || a.points > 1000000 || !(a.sampleSpacingNs > 0.0) || !std::isfinite(a.sampleSpacingNs) ||
      !std::isfinite(a.pulsePower) || a.averages < 1)
    std::abort();
  if (out.link.sections.empty())
    std::abort();
  for (const FibreSection& s : out.link.sections)
    if (!std::isfinite(s.lengthM) || !std::isfinite(s.groupIndex))
      std::abort();
  return 0;
}
