// The gain-step joins and the self-calibration belong to a later stage of
// the module. Until they are built each one joins nothing: the traces stay
// as they were read and the answer is "no join" (0), so the assembly keeps
// the main trace and sets none of the join flags.
#include "GainStepJoin.h"

double JoinGainStep(TAcqTrace&, TAcqTrace&, int32_t) { return 0.0; }
double JoinGainStepWithTail(TAcqTrace&, TAcqTrace&, int32_t) { return 0.0; }
double SelfCalibrateNonlinearity(TAcqTrace&, TAcqTrace&, int32_t) { return 0.0; }
