#include "AntiStokesSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "SyntheticTrace.h"
#include "otdr/FibreModel.h"
#include "sor/SorBytes.h"
#include "sor/SorDistance.h"
#include "toolcli/OutputFiles.h"

namespace {

constexpr char ModuleSerial[] = "0042";
// Anti-Stokes light below the Rayleigh backscatter of the same fibre, dB
// (one-way levels).
constexpr double AntiStokesBelowRayleighDb = 10.0;
// Level difference of the multimode pair at the unit temperature, dB.
constexpr double PairLevelOffset = 3.0;
constexpr double KelvinOfCelsius = 273.15;

// The anti-Stokes law: the light scattered at a point grows with the
// phonons' occupation 1 / (exp(theta / T) - 1); theta (K) is set by the
// sensitivity degDb (dB per kelvin at 298 K) through
// d(5 log10 n)/dT = 5 log10(e) theta / T^2 at high theta / T.
double Theta(double degDb) { return degDb * 298.0 * 298.0 / (5.0 * std::log10(std::exp(1.0))); }
double Occupation(double tempC, double theta) { return 1.0 / (std::exp(theta / (tempC + KelvinOfCelsius)) - 1.0); }

// The level difference of a multimode pair: its sensitivity k at 300 K
// falls with the square of the absolute temperature, K(T) = k (300 / T)^2,
// and the difference is (T - T0) K(T).
double PairDifferenceDb(double tempC, double unitC, double k)
{
  const double kelvin = tempC + KelvinOfCelsius;
  return (tempC - unitC) * k * 300.0 * 300.0 / (kelvin * kelvin);
}

std::string WithWavelength(const std::string& text, int nm)
{
  std::istringstream in(text);
  std::string out, line;
  const std::string value = "wavelength=" + std::to_string(nm);
  while (std::getline(in, line)) {
    if (line.rfind("acquisition", 0) == 0) {
      const size_t at = line.find("wavelength=");
      if (at == std::string::npos) {
        line += " " + value;
      } else {
        const size_t end = line.find_first_of(" \t#", at);
        line.replace(at, end == std::string::npos ? std::string::npos : end - at, value);
      }
    }
    out += line + "\n";
  }
  return out;
}

// The link as the anti-Stokes channel sees its reflections: its filter
// passes only a fraction of the reflected pump, ReflectionLeakDb less on
// the way out and again on the way back.
constexpr double ReflectionLeakDb = 11.0;
std::string WithLeakedReflections(const std::string& text)
{
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    const size_t at = line.find("reflectance=");
    if (at != std::string::npos && line.find('#') > at) {
      const size_t from = at + 12;
      const size_t end = line.find_first_of(" \t#", from);
      const double db = std::strtod(line.substr(from, end - from).c_str(), nullptr);
      char value[32];
      std::snprintf(value, sizeof value, "%.3f", db - 2 * ReflectionLeakDb);
      line.replace(from, end == std::string::npos ? std::string::npos : end - from, value);
    }
    out += line + "\n";
  }
  return out;
}

bool Acquire(const std::string& text, uint32_t date, TSorData& trace, SyntheticTrace& synthetic, std::string& error)
{
  LinkDescription d;
  if (!ParseLinkDescription(text, d, error))
    return false;
  synthetic = AcquireSyntheticTrace(d);
  FillSorData(synthetic, date, static_cast<int32_t>(date), trace);
  return true;
}

// A value in 0.001 units toward zero, held to the field's range.
template <class T>
T Milli(double value)
{
  const double v = std::trunc(value * 1000);
  return static_cast<T>(std::clamp(v, static_cast<double>(std::numeric_limits<T>::min()),
                                   static_cast<double>(std::numeric_limits<T>::max())));
}

// An event's loss (dB) as the record keeps it: the 32-bit loss and the
// 16-bit EL held to its range.
void StoreLoss(TSorBlockKeyEvents1E& e, double lossDb)
{
  e.ReadLoss = Milli<int32_t>(lossDb);
  e.EL = static_cast<int16_t>(
      std::clamp<int32_t>(e.ReadLoss, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

int32_t TimeOfPoint(const TSorData& trace, double p)
{
  return static_cast<int32_t>(std::lround(p * trace.FixedParameters->DS[0] * 0.0001));
}

// Distance (km) of a point of a trace at the group index gi (x 100000).
double KmOfPoint(const TSorData& trace, double gi, int32_t i)
{
  const double t = trace.FixedParameters->PointToTime(i) - trace.GeneralParameters->UO;
  return SorDistance::KmPerTime(SorDistance::GroupIndex(gi)) * t;
}

// Half the pulse length in points: 5 x pulse (ns) / point duration.
double HalfPulsePoints(const TSorData& trace)
{
  const TSorBlockFixedParameters& f = *trace.FixedParameters;
  const double dt = f.DS.empty() ? 0 : f.DS[0] * 0.0001;
  return dt > 0 ? 5.0 * f.GetPulseWidthAtTime(0) / dt : 0;
}

// Levels seen through the pulse: each point receives the light of the
// fibre its pulse covers, the W/2 of one-way time behind it (the fibre
// model's rule), so power is averaged over that stretch.
std::vector<double> SeenThroughPulse(const std::vector<double>& db, double pulsePoints)
{
  const int32_t span = std::max<int32_t>(1, static_cast<int32_t>(std::lround(pulsePoints)));
  const int32_t n = static_cast<int32_t>(db.size());
  std::vector<double> out(db.size());
  for (int32_t i = 0; i < n; ++i) {
    double sum = 0;
    int32_t count = 0;
    for (int32_t j = std::max(0, i - span + 1); j <= i; ++j, ++count)
      sum += std::pow(10.0, 0.2 * db[static_cast<size_t>(j)]);
    out[static_cast<size_t>(i)] = 5 * std::log10(sum / count);
  }
  return out;
}

// Key events of the link as an analysis would place them: the front, then
// each event with its lead-in section between the first two markers and its
// lead-out section between the next two.
void AddLinkEvents(const SyntheticTrace& synthetic, TSorData& trace, std::vector<int32_t>& points)
{
  const LinkDescription& d = synthetic.description;
  const FibreModel model(d.link);
  const double spacing = synthetic.curve.spacingNs;
  const double pulsePoints = d.acquisition.pulseWidthNs * 0.5 / spacing;
  const int32_t margin = static_cast<int32_t>(std::ceil(2 * pulsePoints)) + 5;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  auto* front = new TSorBlockKeyEvents1E();
  front->EPT = 0;
  front->ML0 = 0;
  front->ML1 = TimeOfPoint(trace, margin);
  front->EC = d.link.frontReflectanceDb > NoReflection ? "1F9999" : "0F9999";
  front->ER = d.link.frontReflectanceDb > NoReflection ? Milli<int32_t>(d.link.frontReflectanceDb) : 0;
  front->ACI = Milli<int16_t>(d.link.sections.empty() ? 0 : d.link.sections[0].attenuationDbPerKm);
  k.Events.Add(front);
  points.assign(1, 0);
  double previous = 0;
  size_t section = 0;
  for (const PlacedEvent& e : model.Events()) {
    if (e.ghost)
      continue;
    const double p = synthetic.curve.PointOfTime(e.timeNs);
    auto* ev = new TSorBlockKeyEvents1E();
    ev->EPT = TimeOfPoint(trace, p);
    ev->ML0 = TimeOfPoint(trace, previous + margin);
    ev->ML1 = TimeOfPoint(trace, std::max(previous + margin + 1, p - margin));
    const bool end = e.kind == LinkEventKind::End || e.kind == LinkEventKind::Break;
    const bool reflective = e.reflectanceDb > NoReflection;
    ev->EC = (std::string(reflective ? "1" : "0") + (end ? "E" : "F") + "9999").c_str();
    ev->ER = reflective ? Milli<int32_t>(e.reflectanceDb) : 0;
    StoreLoss(*ev, end ? 0.0 : e.lossDb);
    if (section < d.link.sections.size())
      ev->ACI = Milli<int16_t>(d.link.sections[section].attenuationDbPerKm);
    ++section;
    k.Events.Add(ev);
    points.push_back(static_cast<int32_t>(std::lround(p)));
    previous = p;
    if (end)
      break;
  }
  // Each event's lead-out section is the next one's lead-in; the end has
  // none.
  for (int32_t i = 0; i < k.Events.Count(); ++i) {
    TSorBlockKeyEvents1E& e = *k.Events.At(i);
    const TSorBlockKeyEvents1E* next = i + 1 < k.Events.Count() ? k.Events.At(i + 1) : nullptr;
    e.ML2 = next != nullptr ? next->ML0 : e.EPT;
    e.ML3 = next != nullptr ? next->ML1 : e.EPT;
  }
  k.TNKE = static_cast<int16_t>(k.Events.Count());
  k.Renumber();
}

void Embed(TSorData& trace, const char* name, const TSorData* nested, const uint8_t* bytes, int32_t size)
{
  auto* item = new TEmbData1E();
  item->SetDescription(name);
  if (nested != nullptr)
    item->SetNestedTrace(nested);
  else
    item->SetData(bytes, size);
  trace.EmbData->Add(item);
}

// The unit's calibration of its anti-Stokes module: the "ATP" record (28
// bytes, little-endian) and the same values as etc/unit_patch.ini gives
// them. Fields the sets leave alone stay 0.
struct Calibration {
  uint16_t aci0 = 0;    // first section's slope, 0.0001 dB/km
  int32_t begTime = 0;  // reference section, trace times
  int32_t endTime = 0;

  static constexpr int32_t ByteSize = 28;
  void ToBytes(uint8_t* out) const
  {
    std::fill(out, out + ByteSize, 0);
    const auto put = [&](int32_t at, uint32_t value, int32_t bytes) {
      for (int32_t b = 0; b < bytes; ++b)
        out[at + b] = static_cast<uint8_t>(value >> (8 * b));
    };
    put(4, aci0, 2);
    put(16, static_cast<uint32_t>(begTime), 4);
    put(20, static_cast<uint32_t>(endTime), 4);
  }
  std::string Patch() const
  {
    char text[512];
    std::snprintf(text, sizeof text,
                  "[Unit_%s]\nEnabled=1\n[ATP_%s]\nL0=0\nR2AS=0\nL1=0\nACI0=%.10g\ndEL0=0\ndACI=0\ndTdT=0\n"
                  "LendT0=%.10g\nLbegT0=%.10g\n",
                  ModuleSerial, ModuleSerial, aci0 * 0.0001, endTime * 0.00002, begTime * 0.00002);
    return text;
  }
};

void EmbedCalibration(TSorData& trace, const Calibration& cal)
{
  uint8_t bytes[Calibration::ByteSize];
  cal.ToBytes(bytes);
  Embed(trace, "ATP", nullptr, bytes, Calibration::ByteSize);
}

void SetUnitTemperature(TSorData& trace, double c)
{
  trace.ZRVParameters->TEMP = static_cast<uint16_t>(std::lround((c + KelvinOfCelsius) * 100));
}

// Gaussian samples from the engine's fixed sequence by Box-Muller (the
// library's normal distribution differs between implementations).
class NoiseSource {
public:
  explicit NoiseSource(const AntiStokesNoise& noise) : sigma_(noise.sigmaDb), engine_(noise.seed) {}
  double Next()
  {
    if (sigma_ == 0)
      return 0;
    const double u1 = (static_cast<double>(engine_()) + 1.0) / 4294967296.0;
    const double u2 = static_cast<double>(engine_()) / 4294967296.0;
    return sigma_ * std::sqrt(-2 * std::log(u1)) * std::cos(2 * 3.14159265358979323846 * u2);
  }

private:
  double sigma_;
  std::mt19937 engine_;
};

}  // namespace

double TemperatureProfile::At(double m) const
{
  double t = unitC;
  for (const TemperatureZone& z : zones)
    if (m >= z.startM && m < z.endM)
      t = z.tempC;
  return t;
}

bool ParseTemperatureProfile(const std::string& text, TemperatureProfile& out, std::string& error)
{
  out = TemperatureProfile();
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    DescriptionLine l;
    if (!SplitDescriptionLine(line, l, error)) {
      error = "line " + std::to_string(n) + ": " + error;
      return false;
    }
    if (l.word.empty())
      continue;
    const auto number = [&](const char* key, double& v) {
      const std::string* s = l.Find(key);
      if (s == nullptr)
        return false;
      char* end = nullptr;
      v = std::strtod(s->c_str(), &end);
      return end != s->c_str() && *end == '\0' && std::isfinite(v);
    };
    if (l.word == "unit") {
      if (!number("temp", out.unitC) || out.unitC <= -273.15) {
        error = "line " + std::to_string(n) + ": unit needs temp=C above -273.15";
        return false;
      }
    } else if (l.word == "zone") {
      TemperatureZone z;
      if (!number("start-m", z.startM) || !number("end-m", z.endM) || !number("temp", z.tempC) || z.endM <= z.startM ||
          z.tempC <= -273.15) {
        error = "line " + std::to_string(n) + ": zone needs start-m < end-m and temp";
        return false;
      }
      out.zones.push_back(z);
    } else {
      error = "line " + std::to_string(n) + ": unknown word " + l.word;
      return false;
    }
  }
  return true;
}

bool LoadTemperatureProfile(const std::string& path, TemperatureProfile& out, std::string& error)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseTemperatureProfile(text.str(), out, error);
}

namespace {

// A copy of a trace that stands as its anti-Stokes partner.
std::unique_ptr<TSorData> AntiStokesCopyOf(const TSorData& trace)
{
  auto copy = std::make_unique<TSorData>();
  copy->Assign(&trace);
  copy->ZRVParameters->TYP = "AS";
  copy->DataPoints->TraceKind = SorTraceAntiStokes;
  return copy;
}

int32_t PointsOf(const TSorData& trace) { return trace.DataPoints->GetPointsCount(); }

// The multimode trace of a link with its events, at the unit's temperature.
bool AcquireMultimode(const std::string& linkText, const TemperatureProfile& profile, uint32_t date, TSorData& trace,
                      SyntheticTrace& synthetic, AntiStokesSet& out, std::string& error)
{
  if (!Acquire(linkText, date, trace, synthetic, error))
    return false;
  AddLinkEvents(synthetic, trace, out.eventPoints);
  trace.GeneralParameters->FT = 651;
  SetUnitTemperature(trace, profile.unitC);
  out.halfPulsePoints = HalfPulsePoints(trace);
  if (PointsOf(trace) <= 0 || out.halfPulsePoints <= 0) {
    error = "the trace has no time base";
    return false;
  }
  return true;
}

// The true temperature of every point of a trace whose distances follow the
// group index gi.
void FillTruth(const TSorData& trace, double gi, const TemperatureProfile& profile, AntiStokesSet& out)
{
  out.truth.assign(static_cast<size_t>(PointsOf(trace)), profile.unitC);
  for (int32_t i = 0; i < PointsOf(trace); ++i)
    out.truth[static_cast<size_t>(i)] = profile.At(1000 * KmOfPoint(trace, gi, i));
}

// The points of a trace's data from levels (dB), with noise, never above 0.
void SetLevels(TSorData& trace, const std::vector<double>& levels, NoiseSource& source)
{
  for (int32_t i = 0; i < PointsOf(trace) && i < static_cast<int32_t>(levels.size()); ++i)
    trace.DataPoints->SetLevel(i, std::min(0.0, levels[static_cast<size_t>(i)] + source.Next()));
}

}  // namespace

bool MakeAntiStokesSet(const std::string& linkText, const TemperatureProfile& profile, double degDb, uint32_t date,
                       AntiStokesSet& out, std::string& error, const AntiStokesNoise& noise)
{
  SyntheticTrace s1550, s1625;
  auto r = std::make_unique<TSorData>();
  auto p = std::make_unique<TSorData>();
  if (!Acquire(WithWavelength(linkText, 1550), date, *r, s1550, error) ||
      !Acquire(WithWavelength(linkText, 1625), date, *p, s1625, error))
    return false;
  AddLinkEvents(s1550, *r, out.eventPoints);
  if (out.eventPoints.size() < 3) {
    error = "the link needs at least one event and an end";
    return false;
  }
  SetUnitTemperature(*p, profile.unitC);
  out.halfPulsePoints = HalfPulsePoints(*p);
  const int32_t n = std::min(PointsOf(*p), PointsOf(*r));
  if (n <= 0 || out.halfPulsePoints <= 0) {
    error = "the trace has no time base";
    return false;
  }

  // The pump goes out at 1550 nm and the anti-Stokes light comes back near
  // 1625 nm: its round trip decays with the mean of the two one-way
  // attenuations and losses and takes the mean of their group indexes.
  // The calibration: that mean slope of the first section, the reference
  // section in the middle of the first fibre (at the unit's temperature).
  Calibration cal;
  const auto& sections = s1550.description.link.sections;
  const double a0 = 0.5 * (sections[0].attenuationDbPerKm + s1625.description.link.sections[0].attenuationDbPerKm);
  cal.aci0 = static_cast<uint16_t>(std::lround(a0 * 10000));
  const int32_t e1 = out.eventPoints[1];
  cal.begTime = TimeOfPoint(*p, e1 * 0.35);
  cal.endTime = TimeOfPoint(*p, e1 * 0.65);
  out.unitPatch = cal.Patch();
  const double gi = 0.5 * (static_cast<double>(r->FixedParameters->GI) + p->FixedParameters->GI);
  FillTruth(*p, gi, profile, out);
  out.truth.resize(static_cast<size_t>(n));

  // Each point's light: the fibre's decay, times the occupation at the
  // fibre's temperature against that at the unit's, seen through the pulse.
  const double theta = Theta(degDb);
  const double unit = Occupation(profile.unitC, theta);
  std::vector<double> thermal(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    thermal[static_cast<size_t>(i)] = 5 * std::log10(Occupation(out.truth[static_cast<size_t>(i)], theta) / unit);
  const double pulsePoints = s1625.description.acquisition.pulseWidthNs * 0.5 / s1625.curve.spacingNs;
  const std::vector<double> seen = SeenThroughPulse(thermal, pulsePoints);
  // The decay of the round trip from the link's traces as the channel
  // sees them, its reflections leaked.
  SyntheticTrace d1550, d1625;
  TSorData r2, p2;
  if (!Acquire(WithLeakedReflections(WithWavelength(linkText, 1550)), date, r2, d1550, error) ||
      !Acquire(WithLeakedReflections(WithWavelength(linkText, 1625)), date, p2, d1625, error))
    return false;
  std::vector<double> levels(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    levels[static_cast<size_t>(i)] = 0.5 * (r2.DataPoints->GetLevel(i) + p2.DataPoints->GetLevel(i)) -
                                     AntiStokesBelowRayleighDb + seen[static_cast<size_t>(i)];
  auto a = AntiStokesCopyOf(*p);
  NoiseSource source(noise);
  SetLevels(*a, levels, source);
  Embed(*p, "SOR", a.get(), nullptr, 0);
  EmbedCalibration(*p, cal);
  p->GeneralParameters->CMT = "anti-Stokes set";
  out.rayleigh = std::move(r);
  out.thermo = std::move(p);
  return true;
}

bool MakeMultimodePair(const std::string& linkText, const TemperatureProfile& profile, double degDb, double deltaDbKm,
                       uint32_t date, AntiStokesSet& out, std::string& error, const AntiStokesNoise& noise)
{
  auto r = std::make_unique<TSorData>();
  SyntheticTrace synthetic;
  if (!AcquireMultimode(linkText, profile, date, *r, synthetic, out, error))
    return false;
  auto a = AntiStokesCopyOf(*r);
  // The level window of the pair at the start of the fibre.
  const double windowKm = 0.2;
  const double gi = r->FixedParameters->GI;
  const double v = SorDistance::KmPerTime(SorDistance::GroupIndex(gi));
  const double startKm = 0.5 * v * (r->KeyEvents->Events.At(1)->EPT - r->GeneralParameters->UO) - 0.5 * windowKm;
  Calibration cal;
  cal.begTime = static_cast<int32_t>(std::lround(startKm / 0.00002));
  out.unitPatch = cal.Patch();
  FillTruth(*r, gi, profile, out);

  // The anti-Stokes trace of the pair: the Rayleigh trace less the pair's
  // offset, with deltaDbKm more attenuation, and lower by the pair's
  // difference at each point's temperature, seen through the pulse.
  const int32_t n = PointsOf(*r);
  std::vector<double> thermal(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    thermal[static_cast<size_t>(i)] = -PairDifferenceDb(out.truth[static_cast<size_t>(i)], profile.unitC, degDb);
  const std::vector<double> seen =
      SeenThroughPulse(thermal, synthetic.description.acquisition.pulseWidthNs * 0.5 / synthetic.curve.spacingNs);
  std::vector<double> levels(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    levels[static_cast<size_t>(i)] =
        r->DataPoints->GetLevel(i) - PairLevelOffset - KmOfPoint(*r, gi, i) * deltaDbKm + seen[static_cast<size_t>(i)];
  NoiseSource source(noise);
  SetLevels(*a, levels, source);
  a->GeneralParameters->FT = 651;
  Embed(*a, "SOR", r.get(), nullptr, 0);
  EmbedCalibration(*a, cal);
  out.thermo = std::move(a);
  return true;
}

bool MakeMultimodeReferenceSet(const std::string& linkText, const TemperatureProfile& profile, double degDb,
                               double templDeltaDbKm, uint32_t date, AntiStokesSet& out, std::string& error,
                               const AntiStokesNoise& noise)
{
  auto r = std::make_unique<TSorData>();
  SyntheticTrace synthetic;
  if (!AcquireMultimode(linkText, profile, date, *r, synthetic, out, error))
    return false;
  if (out.eventPoints.size() < 3) {
    error = "the link needs at least one event and an end";
    return false;
  }

  // How the anti-Stokes light of this link differs from its Rayleigh light
  // at one temperature: templDeltaDbKm less attenuation after the first
  // fibre and 0.05 dB more loss at the first event. The template is a
  // measurement of the link at the unit's temperature that records it: its
  // events against those of its embedded Rayleigh trace.
  const double spliceMore = 0.05;
  auto s = AntiStokesCopyOf(*r);
  TSorBlockKeyEvents& sk = *s->KeyEvents;
  for (int32_t i = 2; i < sk.Events.Count(); ++i)
    sk.Events.At(i)->ACI = Milli<int16_t>(sk.Events.At(i)->ACI * 0.001 - templDeltaDbKm);
  if (sk.Events.Count() > 2)
    StoreLoss(*sk.Events.At(1), sk.Events.At(1)->ReadLoss * 0.001 + spliceMore);
  auto se = std::make_unique<TSorData>();
  se->Assign(r.get());
  Embed(*s, "SOR", se.get(), nullptr, 0);

  // The anti-Stokes trace: the Rayleigh trace less the pair's offset and
  // those differences, lower by the pair's difference at each point's
  // temperature, all seen through the pulse.
  const double gi = r->FixedParameters->GI;
  FillTruth(*r, gi, profile, out);
  const int32_t n = PointsOf(*r);
  const double firstEventKm = KmOfPoint(*r, gi, out.eventPoints[1]);
  std::vector<double> excess(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double x = KmOfPoint(*r, gi, i);
    const double beyond = x > firstEventKm ? spliceMore - templDeltaDbKm * (x - firstEventKm) : 0.0;
    excess[static_cast<size_t>(i)] =
        -beyond - PairDifferenceDb(out.truth[static_cast<size_t>(i)], profile.unitC, degDb);
  }
  const std::vector<double> seen =
      SeenThroughPulse(excess, synthetic.description.acquisition.pulseWidthNs * 0.5 / synthetic.curve.spacingNs);
  std::vector<double> levels(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    levels[static_cast<size_t>(i)] = r->DataPoints->GetLevel(i) - PairLevelOffset + seen[static_cast<size_t>(i)];
  auto a = AntiStokesCopyOf(*r);
  NoiseSource source(noise);
  SetLevels(*a, levels, source);
  a->GeneralParameters->FT = 651;
  Embed(*a, "SOR", r.get(), nullptr, 0);
  out.thermo = std::move(a);
  out.templ = std::move(s);
  return true;
}

std::string FormatProfileTruth(const AntiStokesSet& set)
{
  std::string out = "# point km temp-c\n";
  const TSorData& t = *set.thermo;
  char line[96];
  for (size_t i = 0; i < set.truth.size(); ++i) {
    std::snprintf(line, sizeof line, "%zu %.5f %.3f\n", i, KmOfPoint(t, t.FixedParameters->GI, static_cast<int32_t>(i)),
                  set.truth[i]);
    out += line;
  }
  return out;
}

namespace {

// The file of a trace; false when the trace cannot be made.
bool AddTrace(TSorData& trace, const std::string& path, std::vector<toolcli::OutputFile>& files)
{
  const std::vector<uint8_t> bytes = WriteSorBytes(trace);
  files.push_back({path, std::string(bytes.begin(), bytes.end())});
  return !bytes.empty();
}

}  // namespace

int WriteAntiStokesSet(bool multimode, const std::string& profilePath, const std::string& linkPath,
                       const std::string& outBase, uint32_t date)
{
  std::string error;
  TemperatureProfile profile;
  if (!LoadTemperatureProfile(profilePath, profile, error)) {
    std::fprintf(stderr, "sorgen: %s: %s\n", profilePath.c_str(), error.c_str());
    return 1;
  }
  std::ifstream in(linkPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "sorgen: cannot read %s\n", linkPath.c_str());
    return 1;
  }
  std::ostringstream link;
  link << in.rdbuf();
  // Thermo.ini defaults: the set is made for the computation's own constants.
  constexpr double degDb = 0.0135;
  constexpr double deltaDbKm = -0.11;
  AntiStokesSet set;
  const bool made = multimode ? MakeMultimodePair(link.str(), profile, degDb, deltaDbKm, date, set, error)
                              : MakeAntiStokesSet(link.str(), profile, degDb, date, set, error);
  if (!made) {
    std::fprintf(stderr, "sorgen: %s: %s\n", linkPath.c_str(), error.c_str());
    return 1;
  }
  const std::string folder = std::filesystem::path(outBase).parent_path().string();
  const std::string patch = (folder.empty() ? std::string() : folder + "/") + "unit_patch.ini";
  // The whole set or nothing of it.
  std::vector<toolcli::OutputFile> files;
  bool ok = true;
  if (multimode) {
    ok = AddTrace(*set.thermo, outBase + "_mm.sor", files);
  } else {
    ok = AddTrace(*set.rayleigh, outBase + "_1550.sor", files) && AddTrace(*set.thermo, outBase + "_1625.sor", files);
  }
  files.push_back({patch, set.unitPatch});
  files.push_back({outBase + ".profile", FormatProfileTruth(set)});
  if (!ok || !toolcli::WriteAllOrNone(files, error)) {
    std::fprintf(stderr, "sorgen: cannot write the set %s: %s\n", outBase.c_str(),
                 ok ? error.c_str() : "a trace cannot be made");
    return 1;
  }
  return 0;
}
