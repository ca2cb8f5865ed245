// The inspection zones of a 125 µm end face, with the limits of what each
// may show; the core zone is wider on multimode fibre. One set for the
// analyser's defaults, the inspection program and the scene tool.
#pragma once

#include "ofd/Ofd.h"

namespace Ofd {

inline void setStandardZones(OfdOptions& o, bool multimode)
{
  o.fiberDiameter = 125.0;
  o.zoneADiameter = multimode ? 65.0 : 25.0;
  o.zoneBDiameter = 120.0;
  o.zoneCDiameter = 130.0;
  o.zoneDDiameter = 250.0;
  o.zoneA = ZoneCriteria{0.0, 0, 0, 0.0};
  o.zoneB = ZoneCriteria{2.0, 5, 0, 5.0};
  o.zoneC = ZoneCriteria{9999.0, 9999, 0, 9999.0};
  o.zoneD = ZoneCriteria{10.0, 0, 0, 10.0};
}

}  // namespace Ofd
