#include "CalcThermoSensorTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "FillThermoTraceEnds.h"
#include "FlattenThermoTrace.h"
#include "TAtpCalibration.h"
#include "ThermoTrace.h"
#include "analysis/LevelStatistics.h"
#include "sor/TSorData.h"

namespace {

constexpr double ReferenceLengthKm = 0.12;
constexpr double ReceiverBandwidthForEstimate = 450;
constexpr double MaxLevelDifference = 2.0;  // dB
constexpr double Ln10Over5 = 0.46051701859880913680;

// theta (K) of the law: degDb x 298^2 / (5 log10 e).
double Theta(double degDb) { return degDb * 88804.0 / (5 * std::log10(std::exp(1.0))); }

}  // namespace

double AntiStokesTemperature(double d, double degDb, double t0)
{
  const double theta = Theta(degDb);
  const double g = std::exp(theta / (t0 + 273.15)) - 1;
  d = std::clamp(d, -MaxLevelDifference, MaxLevelDifference);
  return theta / std::log(1 + std::pow(10.0, 0.2 * d) * g) - 273.15;
}

double AntiStokesLevelDifference(double t, double degDb, double t0)
{
  const double theta = Theta(degDb);
  const double g = std::exp(theta / (t0 + 273.15)) - 1;
  return 5 * std::log10((std::exp(theta / (t + 273.15)) - 1) / g);
}

void CalcThermoSensorTrace(TSorData* trace, TSorData* eventSource, double refStart, double degDb)
{
  if (trace == nullptr)
    return;
  ThermoGeometry g;
  // Nothing to divide by: the trace stays as it is.
  if (!g.Read(*trace))
    return;
  TSorBlockKeyEvents& ke = eventSource != nullptr ? *eventSource->KeyEvents : *trace->KeyEvents;
  TAtpCalibration cal = NeutralAtpCalibration();
  const bool hasCal = LoadTraceCalibration(*trace, cal);
  const double t0 = InstrumentTemperature(*trace);

  // Reference section (km).
  double lref = ReferenceLengthKm;
  double sref = refStart;
  if (ke.Events.Count() > 0) {
    if (hasCal) {
      sref = g.v * cal.LbegT0;
      lref = g.v * (static_cast<double>(cal.LendT0) - cal.LbegT0);
    } else {
      const TSorBlockKeyEvents1E& e = *EventAt(ke, 1);
      const double w = static_cast<double>(e.ML1) - e.ML0;
      lref = g.v * 0.75 * w;
      sref = g.X(*trace, e.ML1 - 0.75 * w);
    }
  }
  if (!trace->ZRVParameters->Modes.empty())
    trace->ZRVParameters->Modes[0].BWU1 = static_cast<int16_t>(ReceiverBandwidthForEstimate);

  const FlattenResult f = FlattenThermoTrace(*trace, ke, g);
  const int64_t kEnd = static_cast<int64_t>(f.currentPoint - (g.npw - 1));
  const double pRef = MeanLevelInWindow(*trace, sref / g.v + g.uo, lref / g.v, 1);
  const double drift = g.dx * (cal.dTdT * (t0 - 25) * 0.1) * 0.01;  // deg C per point

  TSorBlockDataPoints1SF& group = *trace->DataPoints->FirstGroup();
  // The flattened raw points' levels are taken at the scale factor they
  // were stored with (not the temperature scale set below).
  const double sfOld = group.SF;

  const double theta = Theta(degDb);
  const double g0 = std::exp(theta / (t0 + 273.15)) - 1;
  // A point's temperature before the drift depends on its raw value alone:
  // each value met is worked out once.
  const std::unique_ptr<double[]> byRaw(new double[size_t{1} << 16]);
  std::vector<uint8_t> known(size_t{1} << 16);
  const auto lawOf = [&](uint16_t raw) {
    if (known[raw] == 0) {
      const double level = -static_cast<double>(raw) * sfOld * 1e-6;
      const double d = std::clamp(pRef - level, -MaxLevelDifference, MaxLevelDifference);
      // 10^(0.2 d) as an exponential: one library call a value.
      byRaw[raw] = theta / std::log(1 + std::exp(Ln10Over5 * d) * g0) - 273.15;
      known[raw] = 1;
    }
    return byRaw[raw];
  };
  SetTemperatureScale(*trace);
  for (int64_t i = 0; i < g.n; ++i) {
    double t = t0;
    // The point's flattened raw value is read before its temperature
    // replaces it.
    if (i >= f.firstPoint && i < kEnd)
      t = lawOf(group.Points[static_cast<size_t>(i)]) + drift * static_cast<double>(i);
    WriteTemperature(*trace, static_cast<int32_t>(i), t, t0);
  }
  FinishTemperatureTrace(*trace, -60, 140);
  FillThermoTraceEnds(trace);
}
