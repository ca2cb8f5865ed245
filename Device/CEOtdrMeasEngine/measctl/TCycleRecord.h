// The cycle block of a measurement: the settings' fields from dL on, as the
// cycle set-up reads them.
#pragma once

#include <cstdint>

#include "otdr_unit/TParametersMF.h"

struct TCycleRecord {
  int32_t count = 0;     // the settings' Serial
  int32_t step = 0;      // the settings' Takt
  int32_t kind = 0;      // the settings' X
  double divisor = 1.0;  // the settings' Sum

  static TCycleRecord Of(const TParametersMF& settings)
  {
    return TCycleRecord{settings.Serial, settings.Takt, settings.X, settings.Sum};
  }
};
