// Noise floor of a whole trace, estimated from its far end and the noise
// record of the maker parameters.
#pragma once

#include "sor/TSorData.h"

// Floor level in dB; always left in FxdParams NF/NFSF (and may set the
// maker block's MAX/Scale when the trace has no level scale yet).
double EstimateFloorLevel(TSorData& d);
