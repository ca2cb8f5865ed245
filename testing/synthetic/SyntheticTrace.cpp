#include "SyntheticTrace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "sor/SorAuthenticityMark.h"
#include "sor/TSorBlockZRVParameters.h"

namespace {

// The simulated instrument's identification (personality SIM-720).
constexpr const char* SupplierName = "ZRV";
constexpr const char* MainframeId = "OR-720";
constexpr const char* OtdrId = "SIM0042";
constexpr const char* ModuleSerial = "0042";
constexpr const char* SoftwareRelease = "sorgen 1.0";
constexpr const char* OtherText = "1.0 [720]";

// An event this close to the user's origin is the one it was set on.
constexpr double OriginToleranceM = 0.5;

// One shot lasts the round trip of the range plus the converter's rest.
constexpr double ShotRestNs = 2000.0;

double Distance(double oneWayNs, double groupIndex) { return oneWayNs * OtdrSpeedOfLightMPerNs / groupIndex; }

std::string Format(const char* format, double value)
{
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Reflectance(double db) { return db > NoReflection ? Format("%.3f", db) : "none"; }

}  // namespace

double StoredSpacingNs(const LinkDescription& description)
{
  // DS is the time of 10,000 points in 100 ps units.
  const double ds = std::trunc(description.acquisition.sampleSpacingNs * 100000.0);
  return ds / 100000.0;
}

float SyntheticLevelOfLinear(double x, double maxDb)
{
  // 5 x log10 above 2, the tangent-matched straight line below.
  const double h = std::fabs(x) <= 2.0 ? x * 0.752575 : (x < 0 ? -5.0 : 5.0) * std::log10(std::fabs(x));
  const double level = h - maxDb;
  return static_cast<float>(level > 0.0 ? 0.0 : level);
}

SyntheticTrace AcquireSyntheticTrace(const LinkDescription& description)
{
  SyntheticTrace synthetic;
  synthetic.description = description;
  synthetic.description.acquisition.sampleSpacingNs = StoredSpacingNs(description);
  const FibreModel model(synthetic.description.link);
  synthetic.curve = model.Acquire(synthetic.description.acquisition);
  return synthetic;
}

void FillSorData(const SyntheticTrace& synthetic, uint32_t utcSeconds, int32_t localSeconds, TSorData& trace)
{
  const LinkDescription& d = synthetic.description;
  const OtdrAcquisition& a = d.acquisition;
  const BackscatterCurve& curve = synthetic.curve;
  trace.CreateBlocks();

  TSorBlockGeneralParameters& gen = *trace.GeneralParameters;
  gen.FT = 652;
  gen.NW = static_cast<int16_t>(std::lround(a.wavelengthNm));
  // The user's origin, one-way 100 ps at the trace's group index.
  gen.UO = static_cast<int32_t>(std::lround(d.userOffsetM * d.traceGroupIndex / OtdrSpeedOfLightMPerNs * 10.0));
  if (!d.link.name.empty())
    gen.FID = d.link.name.c_str();

  TSorBlockSupplierParameters& sup = *trace.SupplierParameters;
  sup.SN = SupplierName;
  sup.MFID = MainframeId;
  sup.OTDR = OtdrId;
  sup.OMID = a.wavelengthNm < 1400.0 ? "SM-1.31" : "SM-1.55";
  sup.OMSN = ModuleSerial;
  sup.SR = SoftwareRelease;
  sup.OT = OtherText;

  const int32_t points = static_cast<int32_t>(curve.samples.size());
  const double rangeNs = points * curve.spacingNs;  // one-way
  TSorBlockFixedParameters& fxd = *trace.FixedParameters;
  fxd.DTS = utcSeconds;
  fxd.AW = static_cast<int16_t>(std::lround(a.wavelengthNm * 10.0));  // 0.1 nm
  // The first point's time in 100 ps; a start before the front panel is
  // also its offset.
  fxd.AO = static_cast<int32_t>(curve.startNs * 10.0);
  fxd.FPO = fxd.AO < 0 ? -fxd.AO : 0;
  fxd.SetPulseWidthsCount(1);
  fxd.PWU[0] = static_cast<int16_t>(std::min(a.pulseWidthNs, 32767.0));
  fxd.DS[0] = static_cast<int32_t>(std::lround(curve.spacingNs * 100000.0));
  fxd.NPPW[0] = points;
  fxd.GI = static_cast<int32_t>(d.traceGroupIndex * 99999.99999999999 + 0.5);
  // BC is stored as minus ten times the coefficient in dB.
  fxd.BC = static_cast<int16_t>(0.5 - 10.0 * d.link.sections.front().backscatterDb);
  fxd.NAV = a.averages;
  // Averaging time in tenths of a second.
  const double shotNs = 2.0 * rangeNs + ShotRestNs;
  fxd.AT = static_cast<uint16_t>(std::min(a.averages * shotNs * 1e-8 + 0.5, 65535.0));
  // The range in one-way 100 ps units.
  fxd.AR = static_cast<int32_t>(rangeNs * 10.0);
  if (d.lossThresholdDb >= 0.0)
    fxd.LT = static_cast<uint16_t>(std::lround(d.lossThresholdDb * 1000.0));

  // The maker block, as the measurement module fills it.
  auto* zrv = dynamic_cast<TSorBlockZRVParameters*>(trace.ZRVParameters.get());
  if (zrv == nullptr) {
    // The model may still hold the block raw; the instrument writes it parsed.
    auto parsed = std::make_unique<TSorBlockZRVParameters>();
    zrv = parsed.get();
    trace.ZRVParameters = std::move(parsed);
  }
  double maxDb = 5.0 * std::log10(SyntheticFullScaleLinear);
  if (zrv != nullptr) {
    zrv->SetMaxLevel(-maxDb);
    maxDb = zrv->GetFloor() * -1.0;
    // 0.2 ns units; a pulse beyond the 16-bit field is left without one.
    const double atp = a.pulseWidthNs * 5.0;
    zrv->ATP0 = atp <= 65535.0 ? static_cast<uint16_t>(atp) : 0;
    zrv->ZERO = static_cast<uint16_t>(a.darkLevel * 65535.0);
    zrv->SetModeCount(1);
    TSorBlockZRVParameters::ModeRecord& mode = zrv->Modes[0];
    mode.NPMM = points;
    mode.AVMM = a.averages;
    mode.SER = 1;
    if (a.bandwidthMHz > 0.0) {
      // The receiver's fastest fall, dB/km: a one-pole response decays by
      // 5 x log10(e) dB per time constant of round-trip time.
      const double tauNs = 1000.0 / (2.0 * std::numbers::pi * a.bandwidthMHz);
      const double perKm = 5.0 / std::log(10.0) / tauNs * 2.0 * d.traceGroupIndex / OtdrSpeedOfLightMPerNs * 1000.0;
      mode.BWU2 = static_cast<int16_t>(std::min(perKm, 32767.0));
    }
    // The averages in 16 bits, kept a divisor of NAV.
    int32_t nasf = a.averages;
    while (nasf > 65535 && nasf % 2 == 0)
      nasf /= 2;
    zrv->NASF = static_cast<uint16_t>(std::min(nasf, 65535));
    zrv->NLSF = 10;
    zrv->TNL = 0;
    zrv->NoiseSteps.clear();
    // Noise of the averaged curve on the relative scale, 0.001 dB.
    const double noiseX = curve.noiseSigma * std::pow(10.0, maxDb / 5.0);
    const double noiseMilli =
        noiseX > 0.0 ? (noiseX <= 2.0 ? noiseX * 0.752575 : 5.0 * std::log10(noiseX)) * 1000.0 : 0.0;
    zrv->SNL = static_cast<int16_t>(std::min(noiseMilli, 32767.0));
    zrv->TYP = "RL";
    zrv->LDTS = localSeconds;
    zrv->Reserved219 = fxd.AR;  // the acquisition range, 0.2 ns units
    zrv->begLevel = static_cast<int16_t>(d.launchLevelDb * 100.0);
    // Noise floor, NF x NFSF x 1e-6 dB below the top.
    fxd.NFSF = 10000;
    const double floorDb = std::max(maxDb - zrv->SNL * 0.001, 0.0);
    fxd.NF = static_cast<uint16_t>(std::min(floorDb * 100.0 + 0.5, 65535.0));
  }

  // Data points: the fraction of span on the linear scale, then its level.
  TSorBlockDataPoints1SF& group = *trace.DataPoints->FirstGroup();
  group.SF = 1000;
  group.Points.resize(static_cast<size_t>(points));
  const double y = std::pow(10.0, maxDb / 5.0);
  for (int32_t i = 0; i < points; ++i) {
    const float level = SyntheticLevelOfLinear(curve.samples[static_cast<size_t>(i)] * y, maxDb);
    const float raw = level / static_cast<float>(group.SF) * -1000000.0f;
    group.Points[static_cast<size_t>(i)] = raw < 65535.0f ? static_cast<uint16_t>(raw) : 65535;
  }
  const int32_t flat = std::min(d.flatFloorPoints, points);
  std::fill(group.Points.end() - flat, group.Points.end(), static_cast<uint16_t>(d.flatFloorCode));
  trace.DataPoints->ComputeLevels();
  // The level range a read or measured trace carries: the analysis takes its
  // floor from it, and the default -1 dB stood above the whole trace.
  trace.ComputeLevelRange();

  // The instrument's own trace: the writer keeps the fingerprint fresh.
  trace.NotAuthentic = 0;
  if (zrv != nullptr && points > 0)
    zrv->Fingerprint = MakeDataPointsFingerprint(group);
}

std::string FormatTruth(const SyntheticTrace& synthetic)
{
  const LinkDescription& d = synthetic.description;
  const OtdrAcquisition& a = d.acquisition;
  const FibreModel model(d.link);
  const double n = d.traceGroupIndex;
  const double dt = synthetic.curve.spacingNs;
  std::string out;
  out += "# Truth of a synthetic trace: positions as the trace shows them (its group index),\n";
  out += "# points counted from the first data point, losses and steps on the one-way dB scale.\n";
  out += "trace link=" + (d.link.name.empty() ? std::string("-") : d.link.name) +
         " points=" + std::to_string(synthetic.curve.samples.size()) + " spacing-m=" + Format("%.6f", Distance(dt, n)) +
         " spacing-ns=" + Format("%.5f", dt) + " index=" + Format("%.5f", n) +
         " wavelength-nm=" + Format("%.1f", a.wavelengthNm) + " pulse-ns=" + Format("%.1f", a.pulseWidthNs) +
         " averages=" + std::to_string(a.averages) + " seed=" + std::to_string(a.seed) +
         " launch-db=" + Format("%.3f", d.launchLevelDb) + " noise=" + Format("%.4g", synthetic.curve.noiseSigma) +
         " saturation=" + Format("%.4g", a.saturation) + "\n";
  // With a user offset the positions count from the origin, and the event
  // at the origin stands as the front: the file's table starts there.
  const double origin = d.userOffsetM;
  double front = d.link.frontReflectanceDb;
  for (const PlacedEvent& e : model.Events())
    if (origin > 0.0 && !e.ghost && Distance(e.timeNs, n) - origin <= OriginToleranceM)
      front = e.reflectanceDb;
  out += "front reflectance-db=" + Reflectance(front) + "\n";

  double t = 0.0;
  for (const FibreSection& s : d.link.sections) {
    const double duration = s.lengthM * s.groupIndex / OtdrSpeedOfLightMPerNs;
    if (duration > 0.0 && Distance(t + duration, n) > origin)
      out += "section start-m=" + Format("%.3f", std::max(Distance(t, n) - origin, 0.0)) +
             " end-m=" + Format("%.3f", Distance(t + duration, n) - origin) +
             " attenuation-db-km=" + Format("%.4f", s.attenuationDbPerKm) +
             " backscatter-db=" + Format("%.2f", s.backscatterDb) + " index=" + Format("%.5f", s.groupIndex) + "\n";
    t += duration;
    if (s.end.IsTerminal())
      break;
  }
  for (const PlacedEvent& e : model.Events()) {
    if (origin > 0.0 && Distance(e.timeNs, n) - origin <= OriginToleranceM)
      continue;
    const std::string where = " position-m=" + Format("%.3f", Distance(e.timeNs, n) - origin) +
                              " point=" + Format("%.3f", synthetic.curve.PointOfTime(e.timeNs));
    if (e.ghost) {
      out += "ghost" + where + " return-db=" + Format("%.3f", e.reflectanceDb) + "\n";
      continue;
    }
    const bool terminal = e.kind == LinkEventKind::End || e.kind == LinkEventKind::Break;
    out += std::string(terminal ? "end" : "event") + " kind=" + LinkEventKindNames[static_cast<int32_t>(e.kind)] +
           where + " fibre-m=" + Format("%.3f", e.fibreM);
    if (!terminal)
      out += " loss-db=" + Format("%.4f", e.lossDb) + " step-db=" + Format("%.4f", e.stepDb);
    out +=
        " reflectance-db=" + Reflectance(e.reflectanceDb) + " loss-before-db=" + Format("%.4f", e.lossBeforeDb) + "\n";
  }
  return out;
}
