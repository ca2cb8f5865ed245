#include "ThermoTrace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sor/SorDistance.h"

namespace {

constexpr double FallbackInstrumentTemperature = 22.0;  // deg C
constexpr int16_t TemperatureScaleFactor = 10000;

template <typename T>
T Held(double v)
{
  if (!std::isfinite(v))
    return 0;
  v = std::trunc(v);
  return static_cast<T>(std::clamp(v, static_cast<double>(std::numeric_limits<T>::min()),
                                   static_cast<double>(std::numeric_limits<T>::max())));
}

}  // namespace

double InstrumentTemperature(const TSorData& trace)
{
  const TSorBlockZRVParameters& z = *trace.ZRVParameters;
  const double raw = z.TEMP != 0 ? static_cast<double>(z.TEMP) : static_cast<double>(z.TEMP2);
  const double t = raw * 0.01 - 273.15;
  // A missing reading must not make the law divide by (nearly) zero kelvin.
  if (raw == 0 || t <= -273.15)
    return FallbackInstrumentTemperature;
  return t;
}

double SpeedFactor(const TSorData& trace)
{
  const int32_t gi = trace.FixedParameters->GI;
  if (gi <= 0)
    return 0;
  // Light speed in the fibre, km per 100 ps.
  return SorDistance::KmOfTime(1.0, SorDistance::GroupIndex(gi));
}

void WriteTemperature(TSorData& trace, int32_t i, double t, double fallback)
{
  TSorBlockDataPoints& dp = *trace.DataPoints;
  TSorBlockDataPoints1SF* g = dp.FirstGroup();
  if (g == nullptr || i < 0 || i >= g->Count())
    return;
  if (!std::isfinite(t))
    t = fallback;
  // Stored as the level -T, as every trace's level falls with its signal;
  // readers take the temperature as the negated level.
  const int16_t raw = Held<int16_t>(-t * 100);
  g->Points[static_cast<size_t>(i)] = static_cast<uint16_t>(raw);
  if (static_cast<size_t>(i) < dp.Levels.size())
    dp.Levels[static_cast<size_t>(i)] = static_cast<float>(raw * g->SF * 0.000001);
}

void SetTemperatureScale(TSorData& trace)
{
  TSorBlockDataPoints1SF* g = trace.DataPoints->FirstGroup();
  if (g != nullptr)
    g->SF = TemperatureScaleFactor;
  trace.ZRVParameters->SetTemperatureTraceFlag(true);
}

void FinishTemperatureTrace(TSorData& trace, double lowest, double highest)
{
  // The measured points a filtered trace keeps are written in place of its
  // points: left here, the file would hold the measurement, not these
  // temperatures.
  trace.AltDataPoints.reset();
  SetTemperatureScale(trace);
  trace.ZRVParameters->TYP = "TC";
  trace.DataPoints->TraceKind = trace.ZRVParameters->GetTraceKind();
  ComputeThermoLevels(trace);
  trace.LowestLevel = lowest;
  trace.HighestLevel = highest;
}

void ComputeThermoLevels(TSorData& trace)
{
  TSorBlockDataPoints& dp = *trace.DataPoints;
  dp.ComputeLevels();
  const TSorBlockDataPoints1SF* g = dp.FirstGroup();
  if (dp.TraceKind != SorTraceTemperature || g == nullptr)
    return;
  for (size_t i = 0; i < g->Points.size() && i < dp.Levels.size(); ++i)
    dp.Levels[i] = static_cast<float>(static_cast<int16_t>(g->Points[i]) * g->SF * 1e-6);
}

void StoreEventLoss(TSorBlockKeyEvents1E& e, double lossDb)
{
  e.ReadLoss = ToMilli32(lossDb);
  e.EL = Held<int16_t>(e.ReadLoss);
}

int16_t ToMilli16(double value) { return Held<int16_t>(value * 1000); }
int32_t ToMilli32(double value) { return Held<int32_t>(value * 1000); }

TSorBlockKeyEvents1E* EventAt(const TSorBlockKeyEvents& k, int32_t i)
{
  const int32_t n = k.Events.Count();
  if (n == 0)
    return nullptr;
  return k.Events.At(std::clamp(i, 0, n - 1));
}

TSorData* EmbeddedTrace(const TSorData& trace)
{
  TEmbData1E* item = trace.EmbData ? trace.EmbData->FindItem("SOR") : nullptr;
  return item != nullptr ? item->GetNestedTrace() : nullptr;
}
