// Operations on two traces of one fibre: the two-way average of a trace
// measured from both ends, and the level deviation of a trace from its base
// section by section. Times in 100 ps, levels in dB.
#pragma once

#include <cstdint>

class TSorData;

// Width of event i (clamped to the last) in points, used as a position
// tolerance; 1 for a trace without point spacing.
double EventWidthInPoints(TSorData& trace, int32_t i);
// Inserts into target, after its event i, a mirrored copy of source's event j.
void MergeReverseEvent(TSorData& target, TSorData& source, int32_t i, int32_t j);
// 0 done; 1 pulse widths differ; 2 point spacings differ; 3 fibre lengths
// differ. Only 0 changes the traces.
int32_t AverageTwoWay(TSorData& a, TSorData& b);
// Copies the base's events onto the trace, then sums the mean (sum1) and
// rms (sum2) level differences over the base's sections; 0 for a base with
// fewer than two events, else 1.
int32_t CompareSectionLevels(TSorData& trace, TSorData& base, double& sum1, double& sum2);
