// TSorFilter: the treatments of TSorFilter::Analyse and the smoothing
// level that the desktop program cycles through.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/FloorLevel.h"
#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"

namespace {

constexpr uint16_t FlagBit4 = 0x0010;
constexpr uint16_t OnePassFlag = 0x0020;
constexpr uint16_t TwoPassFlag = 0x0040;

// Kernel exponents of the three smoothing levels.
constexpr double SmoothingLevels[] = {0.0, 0.5, 0.8};

// The nested trace of the embedded "SOR" item, or null.
TSorData* EmbeddedReference(const TSorData& d)
{
  if (!d.EmbData)
    return nullptr;
  TEmbData1E* item = d.EmbData->FindItem("SOR");
  return item != nullptr ? item->GetNestedTrace() : nullptr;
}

}  // namespace

// Runs one treatment on the bound trace. PrepareSavedPoints goes first because the treatments
// overwrite the levels; for mode 0 its restoring is all the work there is. Mode -1 repeats the
// present state, as 1 for a filtered trace and 0 otherwise, and a mode without its own case
// applies the kernel.
void TSorFilter::Analyse(int32_t mode)
{
  if (Trace == nullptr)
    return;
  TSorData& t = *Trace;
  if (mode == -1)
    mode = t.ZRVParameters->IsFiltered() ? 1 : 0;
  PrepareSavedPoints(mode);
  switch (mode) {
  case 0:
    break;
  case 5:
    SmoothAdaptive(&t);
    break;
  case 6:
    SmoothWithReference(&t, nullptr, 0.5f);
    break;
  case 7:
    if (Linear.empty()) {
      EstimateFloorLevel(t);
      t.DeferLinearPoints();
      // Linear was empty when the trace was bound, so the binding is renewed to fetch the view
      // again before the search reads it.
      SetTrace(&t);
    }
    CandidateCount = SearchCandidates(&t, CandidateOutput, WindowOutput);
    break;
  default:
    ApplyKernel(&t);
    break;
  }
  t.ZRVParameters->SetAnalysedFlag(mode);
}

// Keeps the measured points in AltDataPoints while DataPoints carries a treatment. On a filtered
// trace an existing copy is left alone, since overwriting it with treated levels would lose the
// measurement; on an unfiltered one the copy is refreshed. Mode 0 copies the measured points back
// and drops the copy.
void TSorFilter::PrepareSavedPoints(int32_t mode)
{
  if (Trace == nullptr)
    return;
  TSorData& t = *Trace;
  if (mode >= 1) {
    if (!t.AltDataPoints) {
      t.AltDataPoints = std::make_unique<TSorBlockDataPoints>();
      t.AltDataPoints->Assign(t.DataPoints.get());
    } else if (!t.ZRVParameters->IsFiltered()) {
      t.AltDataPoints->Assign(t.DataPoints.get());
    }
  } else if (mode == 0 && t.AltDataPoints) {
    t.DataPoints->Assign(t.AltDataPoints.get());
    t.AltDataPoints.reset();
  }
}

void TSorFilter::ApplyKernel(TSorData* trace)
{
  TSorData* tp = Target(trace);
  if (tp == nullptr)
    return;
  TSorData& t = *tp;
  const TSorBlockZRVParameters& z = *t.ZRVParameters;
  // A kernel stored in the trace replaces the filter's own; the own one is used only when the
  // trace has none.
  if (z.TMC != 0)
    LoadKernel(&t);
  if (count_ == 0)
    return;
  const int32_t n = count_;
  const int32_t np = GetPointCount(t);
  std::vector<double> ring(static_cast<size_t>(n));
  // The ring holds the last n linear values before smoothing, so writing the levels does not feed
  // back within a pass. The next pass starts from the result of this one.
  const auto slot = [&](int32_t i) -> double& { return ring[static_cast<size_t>(i % n)]; };
  for (int32_t k = 0; k < z.GetFilterLevel(); ++k) {
    std::fill(ring.begin(), ring.end(), z.LinearValue(static_cast<double>(LevelAtPointF(t, 0)), false));
    for (int32_t j = 1; j < np; ++j) {
      slot(j) = z.LinearValue(static_cast<double>(LevelAtPointF(t, j)), false);
      // Weight 0 on the newest value: a causal kernel.
      double sum = 0;
      for (int32_t l = 0; l < n; ++l)
        sum += slot(n + j - l) * weights_[static_cast<size_t>(l)];
      t.DataPoints->SetLevel(j, z.LevelFromLinear(sum));
    }
  }
  StoreKernel(&t);
}

// Smooths in two stages. The first follows the trace with a running level that jumps at steps, the
// second smooths more strongly where the level is less than 2.5 dB above the floor. Both factors
// grow with the filter level.
void TSorFilter::SmoothAdaptive(TSorData* trace)
{
  TSorData* tp = Target(trace);
  if (tp == nullptr)
    return;
  TSorData& t = *tp;
  const SorLinearPointsView lin = GetLinearPoints(t);
  if (lin.empty())
    return;
  if (tp == Trace)
    SetTrace(tp);
  const TSorBlockFixedParameters& fp = *t.FixedParameters;
  const TSorBlockZRVParameters& z = *t.ZRVParameters;
  const int32_t np = std::min(GetPointCount(t), lin.size());

  const double s = fp.GetPointSpacing();
  const double level = z.GetFilterLevel();
  const double w = fp.GetPulseWidthAtTime(0);
  const double f = std::sqrt((w + 0.1) * 5e-5);
  const double fl = f * level;
  // A level factor of 0 smooths nothing: both factors 0.
  const float a = fl > 0 ? static_cast<float>(std::exp(-s / (0.067 * fl))) : 0.0f;
  const float D = fl > 0 ? static_cast<float>(std::exp(-s / (0.18 * f * level * level))) : 0.0f;

  std::vector<float> Y;
  if (a > 0.05f) {
    Y.assign(static_cast<size_t>(std::max(np, 1)), 0.0f);
    float run = 0;
    for (int32_t i = 1; i < np; ++i) {
      const size_t k = static_cast<size_t>(i);
      const float x = LevelAtPointF(t, i);
      Y[k] = a * Y[k - 1] + (1 - a) * lin[k];
      // Differences under 0.1 dB are averaged as noise; a larger one is taken as a step, and the
      // running level jumps to the linear mean so that the edge is not dragged out.
      if (std::fabs(run - x) < 0.1f)
        run = a * run + (1 - a) * x;
      else
        run = z.LevelFromLinear(Y[k]);
      t.DataPoints->SetLevel(i, run);
    }
  }

  const float u = static_cast<float>(EstimateFloorLevel(t) + 2.5);
  const float e2 = 2 * a - 1;
  // a below 1 always for a positive spacing; a spacing of 0 leaves q large.
  const float q = 1 - e2 > 0 ? 4 / (1 - e2) : 1e30f;
  const float b0 = std::max(e2, 0.0f);
  const auto source = [&](int32_t i) { return Y.empty() ? lin[static_cast<size_t>(i)] : Y[static_cast<size_t>(i)]; };
  bool below = false;
  float B = 0, lp = 0;
  for (int32_t i = 10; i < np; ++i) {
    const float x = LevelAtPointF(t, i);
    // The first point below the limit only starts the mean and keeps its level; rising above the
    // limit ends the stretch.
    if (!(x < u)) {
      below = false;
    } else if (!below) {
      B = source(i);
      lp = x;
      below = true;
    } else {
      float F = D;
      // Just below the limit the smoothing sets in gradually. With a = 0.9 and D = 0.99, q is 20
      // and b0 is 0.8, so 2 dB below it F is about 0.9; from 4 dB below, F is D.
      if (lp > u - 4)
        F = std::min(D, (u - lp) * D / q + b0);
      B = (1 - F) * source(i) + F * B;
      const float l = z.LevelFromLinear(B);
      t.DataPoints->SetLevel(i, l);
      lp = l;
    }
  }
}

// Smooths recursively with a strength steered by a reference trace, the embedded one if none is
// given. Without a reference, a spacing or a filter level the levels stay as they are.
void TSorFilter::SmoothWithReference(TSorData* trace, TSorData* reference, float strength)
{
  TSorData* tp = Target(trace);
  if (tp == nullptr)
    return;
  TSorData& t = *tp;
  TSorData* ref = reference != nullptr ? reference : EmbeddedReference(t);
  if (ref == nullptr || !ref->DataPoints)
    return;
  const TSorBlockFixedParameters& fp = *t.FixedParameters;
  const TSorBlockZRVParameters& z = *t.ZRVParameters;
  const double s = fp.GetPointSpacing();
  if (!(s > 0))
    return;
  const double w = fp.GetPulseWidthAtTime(0);
  const int32_t p0 = TruncHeld(std::trunc(w / s * 1e-4 + 1.5)) / 2;
  const double g = z.GetFloorLevel();
  const double level = z.GetFilterLevel();
  const double k = 0.067 * strength * level;
  const double a = k > 0 ? std::exp(-s / k) : 0.0;
  const int32_t np = GetPointCount(t);
  double R = LevelAtPointF(t, p0);
  for (int32_t i = p0 + 1; i < np; ++i) {
    const double m = (LevelAtPointF(*ref, i - 1) + LevelAtPointF(*ref, i)) / 2.0 - g;
    double y = a;
    // Up to 12 dB above the floor the full factor applies. Above that the share of the past
    // shrinks with the reference's power down to 0, so strong signal is left nearly untouched; at
    // exactly 12 dB both forms agree.
    if (m > 12)
      y = std::max(1 - TSorBlockZRVParameters::DbToPower(m - 12) * (1 - a), 0.0);
    R = (1 - y) * LevelAtPointF(t, i) + y * R;
    t.DataPoints->SetLevel(i, R);
  }
}

void TSorFilter::RunAdaptiveSmoothing(TSorData* trace)
{
  TSorData* tp = Target(trace);
  if (tp != nullptr)
    SmoothAdaptive(tp);
}

// Raises the pulse length in points plus 10.5 to the power x. With 89.5 points the base is 100,
// and the exponents 0.5 and 0.8 give 10 and about 39.8.
double TSorFilter::KernelSizeForExponent(double x) const
{
  double points = 0;
  if (Trace != nullptr) {
    const TSorBlockFixedParameters& fp = *Trace->FixedParameters;
    const double spacing = fp.DS.empty() ? 0.0 : fp.DS[0] * 1e-4;
    if (spacing > 0)
      points = GetPulseDurationAt(fp, 0) / spacing;
  }
  return std::pow(points + 10.5, x);
}

// An exponent of 0 gives size 1, which SetSize treats as no kernel; 39.8 becomes 40.
void TSorFilter::SetKernelExponent(double x) { SetSize(TruncHeld(KernelSizeForExponent(x) + 0.75)); }

double TSorFilter::GetKernelExponent() const
{
  if (Trace == nullptr)
    return 0;
  const TSorBlockZRVParameters& z = *Trace->ZRVParameters;
  // The inverse of KernelSizeForExponent: with a base of 100 a stored count of 10 gives 0.5.
  if (z.TMC != 0 && z.IsFiltered())
    return std::log(static_cast<double>(z.TMC)) / std::log(KernelSizeForExponent(1.0));
  return 0;
}

int32_t TSorFilter::CycleSmoothingLevel(int32_t advance)
{
  const double e = GetKernelExponent();
  // The limits lie midway between the levels 0, 0.5 and 0.8, which absorbs the rounding of the
  // kernel size.
  const int32_t current = e < 0.25 ? 0 : (e < 0.65 ? 1 : 2);
  if (advance == 0 || Trace == nullptr)
    return current;
  const int32_t next = (current + 1) % 3;
  TSorBlockZRVParameters& z = *Trace->ZRVParameters;
  z.Flags = static_cast<uint16_t>((z.Flags & ~(FlagBit4 | TwoPassFlag)) | OnePassFlag);
  z.FLevel10 = 10;
  SetKernelExponent(SmoothingLevels[next]);
  // Stored before Analyse, because ApplyKernel reloads the kernel from the trace and would
  // otherwise use the previous one.
  StoreKernel(Trace);
  Analyse(SmoothingLevels[next] > 0 ? 1 : 0);
  return next;
}
