/*
 * Makes synthetic temperature measurements whose true temperature is known at every point. A link
 * text becomes a Rayleigh trace, a profile text gives the temperature along the fibre, and each of
 * the three builders works backwards from that temperature to the anti-Stokes level that the
 * thermo computation should turn back into it. The partner trace is embedded as a nested record
 * once its levels are final, and the truth is kept point by point beside the traces.
 * WriteAntiStokesSet loads both texts, runs one of two builders and writes traces, unit patch and
 * truth together.
 */
#include "AntiStokesSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "SyntheticTrace.h"
#include "otdr/FibreModel.h"
#include "sor/SorBytes.h"
#include "thermo/BuildEventModelTrace.h"
#include "thermo/CalcTemperatureTrace.h"
#include "thermo/CalcThermoSensorTrace.h"
#include "thermo/DiffEvents.h"
#include "thermo/FlattenThermoTrace.h"
#include "thermo/PrepareThermoTraces.h"
#include "thermo/TAtpCalibration.h"
#include "thermo/ThermoTrace.h"
#include "toolcli/OutputFiles.h"
#include "utility/TIni.h"

namespace {

// Names the sections of the unit patch and is also what ApplyPatch is given to find them, so text
// and lookup have to share it.
constexpr char ModuleSerial[] = "0042";
// Level of the flattened anti-Stokes trace at the unit temperature, dB.
constexpr double AntiStokesBaseLevel = -12.0;
// Level difference of the multimode pair at the unit temperature, dB.
constexpr double PairLevelOffset = 3.0;

// Sets the wavelength on lines that begin with "acquisition" and copies the others, so two traces
// can be acquired from one link that differ in nothing else. A line without a wavelength gets one
// appended.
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
        // The old value ends at a blank, a tab or a # and whatever follows stays. If none is
        // found, the value runs to the end of the line.
        const size_t end = line.find_first_of(" \t#", at);
        line.replace(at, end == std::string::npos ? std::string::npos : end - at, value);
      }
    }
    out += line + "\n";
  }
  return out;
}

// Fails when the link text cannot be parsed; trace and synthetic are then untouched and error
// holds the parser's message.
bool Acquire(const std::string& text, uint32_t date, TSorData& trace, SyntheticTrace& synthetic, std::string& error)
{
  LinkDescription d;
  if (!ParseLinkDescription(text, d, error))
    return false;
  synthetic = AcquireSyntheticTrace(d);
  FillSorData(synthetic, date, static_cast<int32_t>(date), trace);
  return true;
}

int32_t TimeOfPoint(const TSorData& trace, double p)
{
  // DS[0] is the time of 10000 points. With DS[0] = 50000 a point takes 5 time units, so point 100
  // lies at 500.
  return static_cast<int32_t>(std::lround(p * trace.FixedParameters->DS[0] * 0.0001));
}

// Key events of the link as an analysis would place them: the front, then
// each event with its lead-in section between the markers.
void AddLinkEvents(const SyntheticTrace& synthetic, TSorData& trace, std::vector<int32_t>& points)
{
  const LinkDescription& d = synthetic.description;
  const FibreModel model(d.link);
  const double spacing = synthetic.curve.spacingNs;
  const double pulsePoints = d.acquisition.pulseWidthNs * 0.5 / spacing;
  // Distance kept between markers and events, in points. A pulse of 100 ns at a spacing of 5 ns
  // gives 10 pulse points and a margin of 25.
  const int32_t margin = static_cast<int32_t>(std::ceil(2 * pulsePoints)) + 5;
  TSorBlockKeyEvents& k = *trace.KeyEvents;
  auto* front = new TSorBlockKeyEvents1E();
  front->EPT = 0;
  front->ML0 = 0;
  front->ML1 = TimeOfPoint(trace, margin);
  front->EC = d.link.frontReflectanceDb > NoReflection ? "1F9999" : "0F9999";
  front->ER = d.link.frontReflectanceDb > NoReflection ? ToMilli32(d.link.frontReflectanceDb) : 0;
  front->ACI = ToMilli16(d.link.sections.empty() ? 0 : d.link.sections[0].attenuationDbPerKm);
  k.Events.Add(front);
  // The list runs parallel to the key events: entry i is the point of event i, and entry 0 is the
  // front.
  points.assign(1, 0);
  double previous = 0;
  size_t section = 0;
  for (const PlacedEvent& e : model.Events()) {
    // Ghosts have no fibre section of their own. Skipping them before the counter moves keeps each
    // event paired with the section that leads to it.
    if (e.ghost)
      continue;
    const double p = synthetic.curve.PointOfTime(e.timeNs);
    auto* ev = new TSorBlockKeyEvents1E();
    ev->EPT = TimeOfPoint(trace, p);
    ev->ML0 = TimeOfPoint(trace, previous + margin);
    // Normally the section runs from margin points after the last event to margin points before
    // this one: for events at 0 and 1000 with margin 25, from 25 to 975. In a section too short
    // for that, the end marker is held one point after the start marker.
    ev->ML1 = TimeOfPoint(trace, std::max(previous + margin + 1, p - margin));
    const bool end = e.kind == LinkEventKind::End || e.kind == LinkEventKind::Break;
    const bool reflective = e.reflectanceDb > NoReflection;
    ev->EC = (std::string(reflective ? "1" : "0") + (end ? "E" : "F") + "9999").c_str();
    ev->ER = reflective ? ToMilli32(e.reflectanceDb) : 0;
    StoreEventLoss(*ev, end ? 0.0 : e.lossDb);
    if (section < d.link.sections.size())
      ev->ACI = ToMilli16(d.link.sections[section].attenuationDbPerKm);
    ++section;
    k.Events.Add(ev);
    points.push_back(static_cast<int32_t>(std::lround(p)));
    // Nothing is listed after an end or a break, so the last key event is the end of the fibre
    // whenever the model has one.
    previous = p;
    if (end)
      break;
  }
  // The stored count has to follow the list, which was filled directly.
  k.TNKE = static_cast<int16_t>(k.Events.Count());
  k.Renumber();
}

// Adds one embedded record, either a nested trace or raw bytes; bytes and size are ignored when a
// trace is given.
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

void EmbedCalibration(TSorData& trace, const TAtpCalibration& cal)
{
  uint8_t bytes[TAtpCalibration::ByteSize];
  cal.ToBytes(bytes);
  Embed(trace, "ATP", nullptr, bytes, TAtpCalibration::ByteSize);
}

// The record as the unit patch carries it, read back through the patch so
// that the embedded record and the patched one are the same.
std::string RoundTripPatch(TAtpCalibration& cal)
{
  // Each field is multiplied into the unit of the patch, for instance LbegT0 = 45000 into 0.9.
  // ApplyPatch then changes cal in place, so the record must be embedded after this call to match
  // the text.
  char text[1024];
  std::snprintf(text, sizeof text,
                "[Unit_%s]\nEnabled=1\n[ATP_%s]\nL0=%.10g\nR2AS=%.10g\nL1=%.10g\nACI0=%.10g\ndEL0=%.10g\n"
                "dACI=%.10g\ndTdT=%.10g\nLendT0=%.10g\nLbegT0=%.10g\n",
                ModuleSerial, ModuleSerial, cal.L0 * 0.02, cal.R2AS * 0.001, cal.L1 * 0.00002, cal.ACI0 * 0.0001,
                cal.dEL0 * 0.1, cal.dACI * 0.00001, cal.dTdT * 0.1, cal.LendT0 * 0.00002, cal.LbegT0 * 0.00002);
  TIni ini;
  ini.LoadFromText(text);
  cal.ApplyPatch(ini, ModuleSerial);
  return text;
}

void SetUnitTemperature(TSorData& trace, double c)
{
  // Stored in hundredths of a kelvin: 23 C becomes 29615.
  trace.ZRVParameters->TEMP = static_cast<uint16_t>(std::lround((c + 273.15) * 100));
}

// Gaussian samples from the engine's fixed sequence by Box-Muller (the
// library's normal distribution differs between implementations).
class NoiseSource {
public:
  explicit NoiseSource(const AntiStokesNoise& noise) : sigma_(noise.sigmaDb), engine_(noise.seed) {}
  double Next()
  {
    // No random numbers are drawn when the noise is off.
    if (sigma_ == 0)
      return 0;
    // Adding 1 keeps u1 above zero, where the logarithm is finite. The two draws are separate
    // statements, so their order is fixed and a seed gives the same samples everywhere.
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
  // A zone includes its start but not its end. Where zones overlap the later one wins, and outside
  // all zones the unit's temperature holds.
  for (const TemperatureZone& z : zones)
    if (m >= z.startM && m < z.endM)
      t = z.tempC;
  return t;
}

bool ParseTemperatureProfile(const std::string& text, TemperatureProfile& out, std::string& error)
{
  // Starts from an empty profile, so nothing of an earlier one remains. After a failure out may
  // hold the lines read so far and must not be used.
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
      // The whole value has to be a finite number: "20C" fails on the rest of the text, an empty
      // value because nothing was read, and "nan" or "inf" on the last test.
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
  // The type text in the maker parameters and the kind held with the data points are separate
  // fields, so both are changed to keep the copy consistent.
  copy->ZRVParameters->TYP = "AS";
  copy->DataPoints->TraceKind = SorTraceAntiStokes;
  return copy;
}

// The multimode trace of a link with its events, at the unit's temperature,
// and its time base.
bool AcquireMultimode(const std::string& linkText, const TemperatureProfile& profile, uint32_t date, TSorData& trace,
                      ThermoGeometry& geometry, AntiStokesSet& out, std::string& error)
{
  SyntheticTrace synthetic;
  if (!Acquire(linkText, date, trace, synthetic, error))
    return false;
  AddLinkEvents(synthetic, trace, out.eventPoints);
  trace.GeneralParameters->FT = 651;
  SetUnitTemperature(trace, profile.unitC);
  // The callers use the geometry for every point, so a trace without a time base stops here.
  if (!geometry.Read(trace)) {
    error = "the trace has no time base";
    return false;
  }
  out.halfPulsePoints = geometry.npw;
  return true;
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
  // AddLinkEvents is run on the 1550 nm trace alone. The events used for flattening are taken from
  // the 1625 nm copy after PrepareThermoTraces has worked on both.
  AddLinkEvents(s1550, *r, out.eventPoints);
  // Three entries are the front, one event and the end. The reference section below is placed in
  // front of entry 1.
  if (out.eventPoints.size() < 3) {
    error = "the link needs at least one event and an end";
    return false;
  }
  SetUnitTemperature(*p, profile.unitC);

  // Calibration: the first section's mean slope, the reference section in
  // the middle of the first fibre (times of the mixed group index).
  TAtpCalibration cal = NeutralAtpCalibration();
  const auto& sections = s1550.description.link.sections;
  const double a0 = 0.5 * (sections[0].attenuationDbPerKm + s1625.description.link.sections[0].attenuationDbPerKm);
  // Stored in steps of 0.0001 dB/km: slopes of 0.19 and 0.21 average to 0.20 and give 2000.
  cal.ACI0 = static_cast<uint16_t>(std::lround(a0 * 10000));
  const int32_t e1 = out.eventPoints[1];
  cal.LbegT0 = TimeOfPoint(*p, e1 * 0.35);
  cal.LendT0 = TimeOfPoint(*p, e1 * 0.65);
  // This rounds cal through the patch text, so it comes before both uses of the record.
  out.unitPatch = RoundTripPatch(cal);

  // The events the computation will use: prepared on copies.
  auto a = AntiStokesCopyOf(*p);
  auto pc = std::make_unique<TSorData>();
  pc->Assign(p.get());
  Embed(*pc, "SOR", a.get(), nullptr, 0);
  EmbedCalibration(*pc, cal);
  auto rc = std::make_unique<TSorData>();
  rc->Assign(r.get());
  // The preparation needs the embedded partner and the calibration in place. It runs on copies, so
  // the traces handed out stay as acquired.
  PrepareThermoTraces(pc.get(), rc.get(), 0);
  ThermoGeometry g;
  if (!g.Read(*pc)) {
    error = "the trace has no time base";
    return false;
  }
  out.halfPulsePoints = g.npw;

  // What the flattening adds to each point, from a trace of one level.
  auto flat = std::make_unique<TSorData>();
  flat->Assign(pc.get());
  for (int32_t i = 0; i < g.n; ++i)
    flat->DataPoints->SetLevel(i, AntiStokesBaseLevel);
  TSorBlockKeyEvents events;
  events.Assign(pc->KeyEvents.get());
  FlattenThermoTrace(*flat, events, g);

  // The anti-Stokes power of each point, seen through the pulse.
  std::vector<double> power(static_cast<size_t>(g.n));
  out.truth.assign(static_cast<size_t>(g.n), profile.unitC);
  for (int32_t i = 0; i < g.n; ++i) {
    const double t = profile.At(1000 * g.X(*pc, pc->FixedParameters->PointToTime(i)));
    out.truth[static_cast<size_t>(i)] = t;
    const double d = AntiStokesLevelDifference(t, degDb, profile.unitC);
    // Levels are 5 log10 of the power, hence the factor 0.2. The pulse averages power, so the mean
    // below is taken over these values and not over dB.
    power[static_cast<size_t>(i)] = std::pow(10.0, 0.2 * (AntiStokesBaseLevel - d));
  }
  const int32_t half = static_cast<int32_t>(g.npw / 2);
  NoiseSource source(noise);
  for (int32_t i = 0; i < g.n; ++i) {
    double sum = 0;
    int32_t n = 0;
    // The window is cut at both ends of the trace, and n counts the points really summed, so the
    // mean stays right there.
    for (int32_t j = std::max(0, i - half); j <= std::min(g.n - 1, i + half); ++j, ++n)
      sum += power[static_cast<size_t>(j)];
    const double level = 5 * std::log10(sum / n);
    const double added = flat->DataPoints->GetLevel(i) - AntiStokesBaseLevel;
    // What the flattening will add is taken off beforehand. If it lifts a point from -12 to -10.5,
    // the level is stored 1.5 dB lower and comes out as intended. Levels are held at or below 0
    // dB.
    a->DataPoints->SetLevel(i, std::min(0.0, level - added + source.Next()));
  }
  Embed(*p, "SOR", a.get(), nullptr, 0);
  EmbedCalibration(*p, cal);
  p->GeneralParameters->CMT = "anti-Stokes set";
  out.rayleigh = std::move(r);
  out.thermo = std::move(p);
  return true;
}

// The result is one file: the anti-Stokes trace in out.thermo with its Rayleigh trace embedded.
// out.rayleigh is not set.
bool MakeMultimodePair(const std::string& linkText, const TemperatureProfile& profile, double degDb, double deltaDbKm,
                       uint32_t date, AntiStokesSet& out, std::string& error, const AntiStokesNoise& noise)
{
  auto r = std::make_unique<TSorData>();
  ThermoGeometry g;
  if (!AcquireMultimode(linkText, profile, date, *r, g, out, error))
    return false;
  auto a = AntiStokesCopyOf(*r);
  // The level window of the pair at the start of the fibre.
  const double windowKm = 0.2;
  // Centres the window in the first section: with the first event at 2 km it runs from 0.9 to 1.1
  // km.
  const double startKm = 0.5 * g.X(*r, r->KeyEvents->Events.At(1)->EPT) - 0.5 * windowKm;
  TAtpCalibration cal = NeutralAtpCalibration();
  cal.LbegT0 = static_cast<int32_t>(std::lround(startKm / 0.00002));
  out.unitPatch = RoundTripPatch(cal);
  // Taken from the stored integer, after the patch round trip, so the slope correction starts
  // where the calibration says and not at the unrounded value.
  const double start = cal.LbegT0 * 0.00002;

  // The pair computation accepts a temperature jump with the factor it
  // then keeps: the levels follow that rule so that it returns the profile.
  const double t0 = profile.unitC;
  const int64_t z0 = static_cast<int64_t>(r->FixedParameters->TimeToPoint(r->GeneralParameters->UO));
  double k = degDb;
  double tPrev = t0;
  NoiseSource source(noise);
  out.truth.assign(static_cast<size_t>(g.n), t0);
  for (int32_t i = 0; i < g.n; ++i) {
    const double x = g.X(*r, r->FixedParameters->PointToTime(i));
    const double t = profile.At(1000 * x);
    out.truth[static_cast<size_t>(i)] = t;
    // A point 10 degrees above the unit at 0.0135 dB per degree gives u = -0.135 dB.
    double u = -(t - t0) * k;
    // tPrev moves only when a jump is accepted, so a slow drift adds up until it is more than 1
    // degree from the last accepted temperature.
    if (i > z0 && std::fabs(t - tPrev) > 1.0) {
      // T = t0 - u / K(t0 - u / k): solved by iteration.
      double kNew = k;
      for (int it = 0; it < 50; ++it) {
        // The first guess divides by the old factor k, while u must fit the new one, which itself
        // depends on that guess. Repeating the two steps settles both.
        u = -(t - t0) * kNew;
        kNew = TemperatureScaledFactor(degDb, t0 - u / k);
      }
      k = kNew;
      tPrev = t;
    }
    // The correction is zero in the middle of the window and grows with distance: at -0.11 dB/km
    // it is -0.11 dB one kilometre further on.
    const double corr = (x - start - windowKm * 0.5) * deltaDbKm;
    const double level = r->DataPoints->GetLevel(i) - PairLevelOffset - corr + u;
    a->DataPoints->SetLevel(i, std::min(0.0, level + source.Next()));
  }
  a->GeneralParameters->FT = 651;
  Embed(*a, "SOR", r.get(), nullptr, 0);
  EmbedCalibration(*a, cal);
  out.thermo = std::move(a);
  return true;
}

// Makes a measurement and a template to compare it with, in out.thermo and out.templ. No
// calibration is embedded and out.unitPatch is left alone.
bool MakeMultimodeReferenceSet(const std::string& linkText, const TemperatureProfile& profile, double degDb,
                               double templDeltaDbKm, uint32_t date, AntiStokesSet& out, std::string& error,
                               const AntiStokesNoise& noise)
{
  auto r = std::make_unique<TSorData>();
  ThermoGeometry g;
  if (!AcquireMultimode(linkText, profile, date, *r, g, out, error))
    return false;
  if (out.eventPoints.size() < 3) {
    error = "the link needs at least one event and an end";
    return false;
  }

  // The template: its own events against those of its embedded trace. The
  // first fibre holds the level window, so its slope is the same in both.
  auto s = AntiStokesCopyOf(*r);
  TSorBlockKeyEvents& sk = *s->KeyEvents;
  // ACI is in thousandths. A difference of -0.11 dB/km turns 200 into 310, from the second section
  // on.
  for (int32_t i = 2; i < sk.Events.Count(); ++i)
    sk.Events.At(i)->ACI = ToMilli16(sk.Events.At(i)->ACI * 0.001 - templDeltaDbKm);
  // The first event gets 0.05 dB more loss than in the embedded trace, so the event model has a
  // step there as well as changed slopes.
  if (sk.Events.Count() > 2)
    StoreEventLoss(*sk.Events.At(1), EventLossDb(*sk.Events.At(1)) + 0.05);
  auto se = std::make_unique<TSorData>();
  se->Assign(r.get());
  SetUnitTemperature(*se, profile.unitC - 2);
  Embed(*s, "SOR", se.get(), nullptr, 0);

  // The event model the computation will build, on copies, as it builds it.
  auto sc = std::make_unique<TSorData>();
  sc->Assign(s.get());
  TSorData* e = EmbeddedTrace(*sc);
  // The field takes a temperature difference here, stored as if it were a temperature in C. The
  // embedded trace is 2 degrees cooler, which gives (2 + 273.15) x 100 = 27515.
  e->ZRVParameters->TEMP =
      static_cast<uint16_t>(std::trunc((InstrumentTemperature(*sc) - InstrumentTemperature(*e) + 273.15) * 100 + 0.5));
  auto m = std::make_unique<TSorData>();
  m->Assign(e);
  // The model starts as a copy of the embedded trace and takes over the event differences; the
  // levels are then built from those, so the order matters.
  DiffEventsWithEmbeddedTrace(sc.get(), m->KeyEvents.get());
  BuildEventModelTrace(m.get(), 5000, -5.0, degDb, 0);

  auto a = std::make_unique<TSorData>();
  a->Assign(r.get());
  a->ZRVParameters->TYP = "AS";
  a->DataPoints->TraceKind = SorTraceAntiStokes;
  // T = u / K + T0 with u the level difference to the Rayleigh trace past
  // the model; at a jump the computation takes K(T) from the first guess
  // u / K_old + T0 and keeps it: solved by iteration.
  const double t0 = InstrumentTemperature(*a);
  const double startIdx = std::trunc(m->FixedParameters->TimeToPoint(0));
  const double endIdx = std::ceil(m->FixedParameters->TimeToPoint(m->KeyEvents->ELMP2));
  double k = TemperatureScaledFactor(degDb, t0);
  double tPrev = t0;
  NoiseSource source(noise);
  out.truth.assign(static_cast<size_t>(g.n), t0);
  for (int32_t i = 0; i < g.n; ++i) {
    const double t = profile.At(1000 * g.X(*r, r->FixedParameters->PointToTime(i)));
    out.truth[static_cast<size_t>(i)] = t;
    double u = 0;
    // Past the end of the model neither it nor the temperature changes the level, which is then
    // just the Rayleigh level less the fixed offset.
    if (i < endIdx) {
      // Here u is positive for a warmer point and is subtracted below, so warmth lowers the level
      // as it does in the pair.
      u = (t - t0) * k;
      if (i > startIdx && std::fabs(t - tPrev) > 1.0) {
        double kNew = k;
        for (int it = 0; it < 50; ++it) {
          u = (t - t0) * kNew;
          kNew = TemperatureScaledFactor(degDb, t0 + u / k);
        }
        k = kNew;
        tPrev = t;
      }
    }
    // The model trace was built on a base of -5 dB; adding 5 leaves the bare difference.
    const double model = i < endIdx ? m->DataPoints->GetLevel(i) + 5 : 0.0;
    const double level = r->DataPoints->GetLevel(i) - PairLevelOffset - model - u;
    a->DataPoints->SetLevel(i, std::min(0.0, level + source.Next()));
  }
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
  ThermoGeometry g;
  // The result is not checked: the set must come from a builder that succeeded, which has already
  // read the same time base.
  g.Read(t);
  char line[96];
  for (size_t i = 0; i < set.truth.size(); ++i) {
    std::snprintf(line, sizeof line, "%zu %.5f %.3f\n", i,
                  g.X(t, t.FixedParameters->PointToTime(static_cast<int32_t>(i))), set.truth[i]);
    out += line;
  }
  return out;
}

namespace {

// The file of a trace; false when the trace cannot be made.
bool AddTrace(TSorData& trace, const std::string& path, std::vector<toolcli::OutputFile>& files)
{
  const std::vector<uint8_t> bytes = WriteSorBytes(trace);
  // The entry is added even when no bytes came out, so the caller must look at the result before
  // writing the list.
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
  // The patch has a fixed name in the folder of the set: "out/a" gives "out/unit_patch.ini". Two
  // sets in one folder therefore share that name.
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
  // When a trace could not be made nothing is written, and error has no text for it, which is why
  // the message below supplies its own.
  if (!ok || !toolcli::WriteAllOrNone(files, error)) {
    std::fprintf(stderr, "sorgen: cannot write the set %s: %s\n", outBase.c_str(),
                 ok ? error.c_str() : "a trace cannot be made");
    return 1;
  }
  return 0;
}
