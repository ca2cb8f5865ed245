/*
 * Compares the frequency content of the points after the last event with that of the fibre before
 * it, and separately smooths points near or below the noise floor. The comparison is stored with
 * the trace as an embedded item, replacing an earlier result. The smoothing rewrites the embedded
 * linear points and the trace's levels together, so that both describe the same curve.
 */
#include "analysis/NoiseSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/TSorFilter.h"
#include "analysis/TraceAccess.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

// Returns the first match, still held by EmbData, or null.
TEmbData1E* FindItem(const TSorData& trace, const char* description)
{
  if (!trace.EmbData)
    return nullptr;
  for (int32_t i = 0; i < trace.EmbData->Items.Count(); ++i)
    if (trace.EmbData->Items.At(i)->IsDescribed(description))
      return trace.EmbData->Items.At(i);
  return nullptr;
}

// |sum of x[i] e^(j phase)| / count over [from, to), the phase growing by w.
double Magnitude(const SorLinearPointsView& x, int32_t from, int32_t to, float w)
{
  double cs = 0;
  double sn = 0;
  // The phase is a running float sum, so its rounding is part of the result; computing i * w
  // instead would shift the stored values slightly.
  float phase = 0;
  for (int32_t i = from; i < to; ++i) {
    cs += x[i] * std::cos(phase);
    sn += x[i] * std::sin(phase);
    phase += w;
  }
  return std::sqrt(cs * cs + sn * sn) / (to - from);
}

}  // namespace

int32_t StoreNoiseSpectrum(TSorFilter& filter)
{
  TSorData* trace = filter.Trace;
  if (trace == nullptr || !trace->KeyEvents || trace->KeyEvents->Events.Count() == 0 || !trace->EmbData)
    return 0;
  const SorLinearPointsView linear = GetLinearPoints(*trace);
  if (linear.empty())
    return 0;
  const int32_t n = linear.size();
  const auto& ev = trace->KeyEvents->Events;
  const int32_t e = TruncHeld(trace->TimeToPoint(ev.At(ev.Count() - 1)->EPT));
  const TSorBlockFixedParameters& f = *trace->FixedParameters;
  const double spacing = f.GetPointSpacing();
  const int32_t p = spacing > 0 ? TruncHeld(f.GetPulseWidthAtTime(0) / spacing * 0.0001 + 0.5) : 0;
  // The pulse width in points and 150 more are left out after the last event: with e = 10000 and p
  // = 20 the noise part starts at 10170.
  const int32_t g = e + p + 150;
  // Both parts must hold points, or the means below divide by nothing.
  if (e <= 0 || e > n || g >= n || g < 0)
    return 0;
  // Frequencies run in steps of 1/n up to a tenth of a cycle per point.
  const int32_t k = n / 10;
  std::vector<float> spectrum(static_cast<size_t>(k));
  for (int32_t j = 1; j <= k; ++j) {
    const float w = static_cast<float>(j) * 6.28318f / static_cast<float>(n);
    // Each magnitude is a mean over its own part, so unequal lengths do not skew the ratio; noise
    // ten times the fibre gives 5.
    const double fibre = Magnitude(linear, 0, e, w);
    const double noise = Magnitude(linear, g, n, w);
    // A frequency at which either part has no content compares as equal.
    spectrum[static_cast<size_t>(j - 1)] =
        fibre > 0 && noise > 0 ? 5 * std::log10(static_cast<float>(noise / fibre)) : 0.0f;
  }
  TEmbData1E* item = FindItem(*trace, "AFC");
  if (item == nullptr) {
    item = new TEmbData1E();
    item->Description = "AFC";
    trace->EmbData->Add(item);
  }
  std::vector<uint8_t> bytes(spectrum.size() * 4);
  for (size_t i = 0; i < spectrum.size(); ++i) {
    uint32_t u = 0;
    std::memcpy(&u, &spectrum[i], 4);
    // Writes the low byte first whatever the host's byte order: 1.0f becomes 00 00 80 3F.
    for (int32_t b = 0; b < 4; ++b)
      bytes[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(u >> (8 * b));
  }
  item->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
  item->DataSize = static_cast<int32_t>(bytes.size());
  return 1;
}

void SmoothBelowFloor(TSorFilter& filter, TSorData* trace)
{
  if (trace == nullptr || filter.Trace == nullptr || !trace->ZRVParameters)
    return;
  TEmbData1E* item = FindItem(*filter.Trace, "LINF");
  if (item == nullptr || item->GetLinearPoints().empty())
    return;
  std::vector<float>& x = item->GetLinearPoints();
  // The points are the item's own array from now on: the filter reads them
  // there, with the smoothing below.
  filter.SetTrace(filter.Trace);
  const TSorBlockZRVParameters& z = *trace->ZRVParameters;
  const TSorBlockFixedParameters& f = *trace->FixedParameters;
  const double th = z.GetFloorLevel() + 12;
  const double l = z.GetFilterLevel();
  const double pw = trace->GetPulseWidthAtTime(0);
  const double sKm = f.DS[0] * 1e-4 / (f.GI * 1e-5) * SorDistance::KmPerTimeUnit;
  // The smoothing's memory from one point to the next; 1 - a is the smallest weight a new point
  // can get below.
  const float a = static_cast<float>(std::exp(-sKm / (0.067 * l * std::sqrt((pw + 0.1) * 5e-5))));
  const int32_t n = std::min(GetPointCount(*trace), static_cast<int32_t>(x.size()));
  if (n <= 0)
    return;
  std::vector<float> y(static_cast<size_t>(n));
  y[0] = x[0];
  for (int32_t i = 1; i < n; ++i) {
    const size_t u = static_cast<size_t>(i);
    const double level = LevelAtPointF(*trace, i);
    if (level > th) {
      // Points above the threshold pass unchanged and restart the smoothing from their own value.
      y[u] = x[u];
      continue;
    }
    // The new point's weight falls with its level: 1 at the threshold, 0.1 at 5 dB below it, but
    // not less than 1 - a.
    float k = static_cast<float>(std::pow(10.0, 0.2 * (level - th)));
    if (k < 1 - a)
      k = 1 - a;
    y[u] = (1 - k) * y[u - 1] + k * x[u];
    trace->DataPoints->SetLevelF(i, z.LevelFromLinear(y[u]));
    x[u] = y[u];
  }
}
