// The unit description of the kind the module reads from the hardware.
#pragma once

#include "otdr_unit/TUnitOTDR.h"

class TUnitOTDR22 : public TUnitOTDR {
public:
  TUnitOTDR22()
  {
    ID = "Unit22 ?";
    VL = 0;
    GainIndex = 0;
    VH = 3000;
    Rkom = 165;
    BW = 1000;
  }
};
