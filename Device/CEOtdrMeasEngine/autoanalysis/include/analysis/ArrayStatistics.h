// Numeric routines shared by the detectors and filters: typical fibre
// attenuation, means and extremes of float arrays, window searches and the
// step measures of the main detector. Indices are point indices. The array
// routines read a float array or a trace's linear points alike; an empty
// view stands for a null array.
#pragma once

#include <cstdint>
#include <vector>

#include "sor/SorLinearPointsView.h"

class TSorData;

// Whether an array of points is missing: null, or an empty view.
inline bool NoPoints(const float* a) { return a == nullptr; }
inline bool NoPoints(const SorLinearPointsView& a) { return a.empty(); }

// The value at the middle of v once sorted (the upper one of an even
// count); v is reordered. v must not be empty.
double MedianInPlace(std::vector<double>& v);

// dB/km at the trace's wavelength and fibre type.
float TypicalAttenuation(const TSorData& trace);
// Mean of a[start .. start+n-1]; a negative start shortens the run; 0 for
// fewer than one value.
float MeanOfRange(const float* a, int32_t start, int32_t n);
float MeanOfRange(SorLinearPointsView a, int32_t start, int32_t n);
// Start of the n-point window in [start, end) whose sum, weighted by
// 10^(0.2 x step) per step along, is largest (ties to the later window);
// its mean through mean. -1 for a null array.
int32_t BestWeightedWindow(const float* a, int32_t start, int32_t end, float& mean, int32_t n, float x);
int32_t BestWeightedWindow(SorLinearPointsView a, int32_t start, int32_t end, float& mean, int32_t n, float x);
int32_t BestWindow(const float* a, int32_t start, int32_t end, float& mean, int32_t n);
int32_t BestWindow(SorLinearPointsView a, int32_t start, int32_t end, float& mean, int32_t n);
// Index of the maximum of a[first .. last]: the last index holding it for
// mode > 0, else the middle of its first and last index.
int32_t FindMaxIndex(const float* a, int32_t first, int32_t last, float& maximum, int32_t mode);
int32_t FindMaxIndex(SorLinearPointsView a, int32_t first, int32_t last, float& maximum, int32_t mode);
// Latest start of an n-window ending at or before e whose sum exceeds n x t;
// -1 when none.
int32_t FindSumAboveBackward(const float* a, int32_t e, int32_t n, float t);
int32_t FindSumAboveBackward(SorLinearPointsView a, int32_t e, int32_t n, float t);
// A step h measured across the gap [p2, p3], corrected for the difference
// between the slope around it and the expected slope s0 (per point).
float CorrectStepForSlope(const TSorData& trace, int32_t p1, int32_t p2, int32_t p3, int32_t p4, float h, float s0,
                          float g);
// Largest fall over n points beyond the fibre slope s in [a, b]; its point
// through index.
float FindLargestStep(const TSorData& trace, int32_t a, int32_t b, int32_t n, int32_t& index, float s, float thr);
