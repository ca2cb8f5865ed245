// Least-squares lines through sections of a trace. The section fits count
// k = 0, 1, ... from the section end back to its start, so their slope is
// the loss per point (positive when the level falls with distance) and
// their intercept the fitted level at the section end.
#pragma once

#include <cstdint>

class TSorData;

// Fits points end, end-step, ... down to start (step 2 beyond 30000 points).
// start == end: loss 0, endLevel the point's level; fewer than two points
// (start after end): loss 1.0, endLevel 0.
void FitSection(const TSorData& trace, int32_t start, int32_t end, float& loss, float& endLevel);
float FitSectionLevels(const TSorData& trace, int32_t start, int32_t end, float& startLevel, float& endLevel);
// Loss over the section from four samples.
float EstimateSectionLoss(const TSorData& trace, int32_t start, int32_t end);
// 0 (outputs untouched) for fewer than three points, an end past the trace
// or a start more than 65536 points before it; else 1 with the fitted
// levels and the rms scatter about the line.
int32_t FitSectionDeviation(const TSorData& trace, int32_t start, int32_t end, float& rms, float& startLevel,
                            float& endLevel);
// How far the end of an n-point line strays from the line fitted over the
// points [a, b): the lines of up to 16 windows of n points laid along it,
// each read at its last point (rms). On rippled backscatter neighbouring
// points move together over half a pulse, and a line of a pulse or two
// strays many times what its points' scatter over the root of their count
// says. 0 where fewer than eight windows fit or [a, b) leaves the trace.
double LineEndScatter(const TSorData& trace, int32_t a, int32_t b, int32_t n);
// The section start in [lower, start] whose fit's slope lies closest to the
// reference; deviation relative to the reference (absolute for a zero one).
int32_t FitSectionToSlope(const TSorData& trace, int32_t lower, int32_t start, int32_t end, float reference,
                          float& startLevel, float& endLevel, float& deviation);

// level = slope x time + intercept over the points of t1 .. t2 (100 ps).
// One point: slope 0, intercept factor x level; singular: slope 1, 0.
void FitLine(const TSorData& trace, double t1, double t2, double& slope, double& intercept, double factor = 1.0);
void FitLineLevels(const TSorData& trace, double t1, double t2, double& level1, double& level2);
// Least squares over the time interval; level = slope x (t - t1) + intercept.
void FitLineIntegral(const TSorData& trace, double t1, double t2, double& slope, double& intercept);

// A line through window means between points start and end.
void FitWindowedLine(const TSorData& trace, int32_t start, int32_t end, double& startLevel, double& endLevel,
                     int32_t window);
// Level at distance 0 of the line fitted between two distances (km).
float ExtrapolateStartLevel(const TSorData& trace, float dist1, float dist2);
// Launch level from ExtrapolateStartLevel with the power offset and the
// pulse-width correction; may set the first correction word of ZRVParams.
float EstimateLaunchLevel(TSorData& trace, float dist1, float dist2, float offset);
