// The trace filter of the analysis, bound to one trace: saved measured
// points, the smoothing treatments of TSorFilter::Analyse, the shape
// measures of the event search and the detection passes (mode 7).
// Positions are point indices; levels dB, the linear points those of "LINF".
// The operations are split by concept over TSorFilter*.cpp.
#pragma once

#include <cstdint>

#include "analysis/FilterCandidate.h"
#include "analysis/TFilter.h"
#include "sor/SorLinearPointsView.h"
#include "sor/TSorData.h"

class TSorFilter : public TFilter {
public:
  // Binds trace (may be null) and its "LINF" points.
  explicit TSorFilter(TSorData* trace = nullptr);

  // --- binding, saved points, recursive smoothing ---
  // A null trace changes nothing.
  void SetTrace(TSorData* trace);
  // Deletes AltDataPoints (when present) and always clears Flags bit 1.
  void DropSavedPoints();
  // Exchanges DataPoints and AltDataPoints when the latter exists.
  void SwapSavedPoints();
  // First-order recursive smoothing of points start+1 .. end-1 from the
  // linear points (which stay as they are); null trace: the bound one.
  void SmoothRecursive(TSorData* trace, float mix, float tau, int32_t start, int32_t end);
  // SmoothRecursive over the whole trace with tau = distance (km) / spacing.
  void SmoothOverDistance(TSorData* trace, float mix, float distance);
  // Smooths the recovery tail after a saturated start; the point of the
  // tail estimate, 0 when nothing was done.
  int32_t SmoothRecoveryTail(TSorData* trace, int32_t start, int32_t end, float slope);

  // --- shape measures of the event search (on the linear points x) ---
  // Sum of x[end-newCount .. end-1] from the sum of the last oldCount;
  // returns newCount.
  int32_t ShrinkWindowSum(int32_t end, int32_t oldCount, int32_t newCount, float& sum) const;
  // Order of the drop at index: 0 or negative.
  int32_t DropOrder(int32_t index, int32_t count, int32_t before, int32_t after, float noise) const;
  // 0 too short / not measurable, start when no ripple, else the first
  // point after the periodic ripple.
  int32_t FindPeriodicPattern(int32_t start, int32_t end, float width, int32_t margin, float threshold) const;
  // Middle of the candidate's fall; sets its end (word 3) and, for a steep
  // fall, slope (dB per point).
  int32_t RefineFall(TSorData* trace, FilterCandidate& candidate, int32_t from, float& slope) const;
  // Order of the reflection rising at index (-1 none); end: where its fall
  // ends (0 when not found).
  int32_t MeasureReflection(int32_t index, int32_t count, int32_t pulse, int32_t lead, int32_t tail, float noise,
                            int32_t& end) const;
  // 1 when candidate outranks (is not an echo of) earlier, else 0.
  int32_t CompareCandidates(TSorData* trace, const FilterCandidate& candidate, const FilterCandidate& earlier) const;
  // Point where the backscatter ends in noise, or -1 .. -4 (see the .cpp).
  int32_t FindTraceEnd(TSorData* trace, int32_t start, int32_t end, int32_t window, const int16_t* widths,
                       float noise) const;

  // --- analysis modes ---
  // -1 (1 or 0 by Flags bit 1), 0 restore, 5 adaptive, 6 reference,
  // 7 detection passes, any other: the kernel filter.
  void Analyse(int32_t mode);
  void PrepareSavedPoints(int32_t mode);
  void ApplyKernel(TSorData* trace);
  void SmoothAdaptive(TSorData* trace);
  // reference null: the trace's embedded "SOR" trace.
  void SmoothWithReference(TSorData* trace, TSorData* reference, float strength);
  // SmoothAdaptive without saving points or touching Flags.
  void RunAdaptiveSmoothing(TSorData* trace);
  // (pulse length in points + 10.5)^x.
  double KernelSizeForExponent(double x) const;
  void SetKernelExponent(double x);
  double GetKernelExponent() const;
  // Levels 0.0, 0.5, 0.8; advance 0 reports the current index, else steps
  // to the next level and applies it. Returns the index.
  int32_t CycleSmoothingLevel(int32_t advance);

  // --- detection passes (mode 7) ---
  // Candidate count, -1 without trace, points or spacing. candidates (up
  // to 100) and windows (one per point) may be null.
  int32_t SearchCandidates(TSorData* trace, FilterCandidate* candidates, int16_t* windows);
  void CollectCandidates(TSorData* trace, int32_t& count, FilterCandidate* work, FilterCandidate* out);
  int32_t CutEchoes(TSorData* trace, int32_t count, FilterCandidate* work, int32_t& first);
  void StraightenTails(TSorData* trace, FilterCandidate* out, int32_t count);
  // The response rate as seen after the kernel, dB per time unit.
  double FilteredResponseRate(TSorData* trace);

  // Bound trace and its linear points (not owned).
  TSorData* Trace = nullptr;
  SorLinearPointsView Linear;
  // Mode 7: caller-owned outputs and the results of the last run.
  FilterCandidate* CandidateOutput = nullptr;  // 100 entries
  int16_t* WindowOutput = nullptr;             // one per data point
  int32_t CandidateCount = 0;
  int32_t FirstCandidatePoint = 0;
  int32_t CandidateFlag = 0;
  float SearchLevel = 0;

private:
  // Linear point i, the index held to the points (0 without any).
  float X(int32_t i) const
  {
    const int32_t n = Linear.size();
    if (n < 1)
      return 0;
    return Linear[static_cast<size_t>(i < 0 ? 0 : i >= n ? n - 1 : i)];
  }
  TSorData* Target(TSorData* trace) const { return trace != nullptr ? trace : Trace; }
};
