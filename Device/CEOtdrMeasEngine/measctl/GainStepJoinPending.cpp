// The self-calibration belongs to a later stage of the module. Until it is
// built it calibrates nothing: the answer is 0, so the assembly keeps the
// coefficient in force and does not flag the trace as self-calibrated.
#include "GainStepJoin.h"

double SelfCalibrateNonlinearity(TAcqTrace&, TAcqTrace&, int32_t) { return 0.0; }
