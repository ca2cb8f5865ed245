/*
 * Builds the list of reference events that an analysis is scored against, either by reading truth
 * text or by converting the key events stored in a trace. Both routes fill a ReferenceSet with
 * positions in metres and levels on the 5 log10 scale, and both finish in SetNeighbours, which
 * needs the complete event list to work out gaps and isolation. Truth text is read in one pass
 * that carries state forward: launch level, noise and sections must already have been read when an
 * event line uses them. Saturation is decided afterwards, from the levels of the trace itself.
 */
#include "ReferenceEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "analysis/EventCode.h"
#include "analysis/TraceAccess.h"
#include "otdr/LinkDescription.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

// Succeeds with minus infinity for the word "none"; otherwise the whole text must be a number, so
// "12x" and an empty value both fail.
bool Number(const DescriptionLine& line, const char* key, double& value)
{
  const std::string* text = line.Find(key);
  if (text == nullptr)
    return false;
  if (*text == "none") {
    value = NoReflectance;
    return true;
  }
  char* end = nullptr;
  value = std::strtod(text->c_str(), &end);
  return end != text->c_str() && *end == '\0';
}

// A value that does not parse gets the fallback just as a missing key does, so a bad number never
// makes ParseTruth fail.
double NumberOr(const DescriptionLine& line, const char* key, double fallback)
{
  double v = 0;
  return Number(line, key, v) ? v : fallback;
}

// Highest level of the trace between two distances (m).
double HighestLevel(const TSorData& trace, double fromM, double toM)
{
  const int32_t n = GetPointCount(trace);
  // The range is clamped to the stored points, and the upper end takes one point more so that the
  // point just past toM is included. If nothing is left of the range, the result stays at -100 dB.
  const int32_t a = std::max(0, static_cast<int32_t>(DistanceToPoint(trace, fromM / 1000.0)));
  const int32_t b = std::min(n - 1, static_cast<int32_t>(DistanceToPoint(trace, toM / 1000.0)) + 1);
  double best = -100.0;
  for (int32_t i = a; i <= b; ++i)
    best = std::max(best, LevelAtPoint(trace, i));
  return best;
}

// Fills each event's gaps to its neighbours and its isolation.
void SetNeighbours(ReferenceSet& set, bool withFront)
{
  // Ghosts count as neighbours too, because an echo disturbs a measurement as a real event does.
  std::vector<double> returns = set.ghostsM;
  if (withFront)
    returns.push_back(0.0);
  for (const ReferenceEvent& e : set.events)
    returns.push_back(e.positionM);
  std::sort(returns.begin(), returns.end());
  const double iso = IsolationDistanceM(set.pulseM);
  for (ReferenceEvent& e : set.events) {
    e.gapBeforeM = e.positionM;
    e.gapAfterM = std::numeric_limits<double>::infinity();
    bool self = false;
    // The first return equal to the event's own position is the event itself and is skipped; a
    // second one at the same place gives a gap of 0. Since the list is sorted, the last return at
    // or before the event overwrites the earlier ones and leaves the nearest. With returns at 0,
    // 500 and 800 m, the event at 500 m gets gaps of 500 and 300 m.
    for (double r : returns) {
      if (!self && r == e.positionM) {
        self = true;
        continue;
      }
      if (r <= e.positionM)
        e.gapBeforeM = e.positionM - r;
      else
        e.gapAfterM = std::min(e.gapAfterM, r - e.positionM);
    }
    if (!withFront && e.gapBeforeM == e.positionM)
      e.gapBeforeM = std::numeric_limits<double>::infinity();
    // Nothing after a terminal event has to be measured, so only its gap before counts.
    e.isolated = e.gapBeforeM >= iso && (e.terminal || e.gapAfterM >= iso);
  }
}

}  // namespace

// A 10 m pulse gives 200 m; pulses of 5 m or less stay at the 100 m minimum.
double IsolationDistanceM(double pulseM) { return std::max(20.0 * pulseM, 100.0); }

double TraceTimeToMetres(const TSorData& trace, double t) { return trace.TimeToDistance(t) * 1000.0; }

bool ParseTruth(const std::string& text, const TSorData& trace, ReferenceSet& out, std::string& error)
{
  out = ReferenceSet{};
  std::istringstream in(text);
  std::string raw;
  double launch = 0, firstBc = NoValue, lastBc = NoValue;
  struct Section {
    double startM, endM, bc;
  };
  std::vector<Section> sections;
  for (int32_t lineNo = 1; std::getline(in, raw); ++lineNo) {
    DescriptionLine line;
    if (!SplitDescriptionLine(raw, line, error)) {
      error = "truth line " + std::to_string(lineNo) + ": " + error;
      return false;
    }
    if (line.word.empty())
      continue;
    if (line.word == "trace") {
      const std::string* name = line.Find("link");
      out.name = name != nullptr ? *name : "-";
      out.spacingM = NumberOr(line, "spacing-m", 0);
      out.pulseNs = NumberOr(line, "pulse-ns", 0);
      const double index = NumberOr(line, "index", 1.4682);
      // Halved because the light travels out and back: 100 ns at index 1.4682 is about 10.2 m of
      // fibre.
      out.pulseM = out.pulseNs / 2.0 * SorDistance::LightMPerNs / index;
      launch = NumberOr(line, "launch-db", 0);
      const double noise = NumberOr(line, "noise", 0);
      // Noise of 0.0001 gives -20 dB. Zero has no logarithm, so -100 dB stands for no noise.
      out.noiseDb = noise > 0 ? 5.0 * std::log10(noise) : -100.0;
      const double sat = NumberOr(line, "saturation", 1.0);
      out.saturationDb = sat > 0 ? 5.0 * std::log10(sat) : 0.0;
    } else if (line.word == "front") {
      out.frontReflectanceDb = NumberOr(line, "reflectance-db", NoReflectance);
    } else if (line.word == "section") {
      Section s{NumberOr(line, "start-m", 0), NumberOr(line, "end-m", 0), NumberOr(line, "backscatter-db", -80)};
      if (std::isnan(firstBc))
        firstBc = s.bc;
      lastBc = s.bc;
      sections.push_back(s);
    } else if (line.word == "event" || line.word == "end") {
      ReferenceEvent e;
      const std::string* kind = line.Find("kind");
      e.kind = kind != nullptr ? *kind : "?";
      e.terminal = line.word == "end";
      e.positionM = NumberOr(line, "position-m", 0);
      e.stepDb = NumberOr(line, "step-db", NoValue);
      e.reflectanceDb = NumberOr(line, "reflectance-db", NoReflectance);
      const double before = NumberOr(line, "loss-before-db", 0);
      // Takes the last section that ends at or before the event, with a micrometre of slack for
      // rounded positions. An event inside the first section keeps the first section's
      // backscatter.
      double bc = firstBc;
      for (const Section& s : sections)
        if (s.endM <= e.positionM + 1e-6)
          bc = s.bc;
      // A change of backscatter coefficient moves the one-way level by half its size. With launch
      // 0 dB, 3 dB lost before the event and a coefficient going from -80 to -82 dB, the level is
      // 0 - 3 - 1 = -4 dB.
      e.levelDb = launch - before + (std::isnan(bc) ? 0.0 : (bc - firstBc) / 2.0);
      e.snrDb = e.levelDb - out.noiseDb;
      // The apparent total includes half the coefficient difference between first and last
      // section, so -80 to -82 dB adds 1 dB to the real loss.
      if (e.terminal && !std::isnan(firstBc))
        out.endToEndLossDb = before + (firstBc - lastBc) / 2.0;
      out.events.push_back(e);
    } else if (line.word == "ghost") {
      out.ghostsM.push_back(NumberOr(line, "position-m", 0));
    }
  }
  // A reflection clips the receiver when the trace reaches the clipping
  // level within the pulse after its leading edge.
  const double reach = out.pulseM * 1.5 + 3.0 * out.spacingM;
  // Runs after all lines are read, as it needs pulse, spacing and clipping level. A 10 m pulse
  // with 1 m spacing searches 18 m past the leading edge, and 0.02 dB below clipping still counts
  // as clipped.
  for (ReferenceEvent& e : out.events)
    if (e.Reflective())
      e.saturated = HighestLevel(trace, e.positionM, e.positionM + reach) >= out.saturationDb - 0.02;
  out.frontSaturated =
      out.frontReflectanceDb > NoReflectance && HighestLevel(trace, 0.0, reach) >= out.saturationDb - 0.02;
  SetNeighbours(out, true);
  return true;
}

ReferenceSet ReferenceFromStoredEvents(const TSorData& trace, const std::string& name)
{
  ReferenceSet out;
  out.name = name;
  out.fromMaker = true;
  const TSorBlockFixedParameters& fp = *trace.FixedParameters;
  out.spacingM = TimeToDistance(fp, GetPointSpacingOfGroup(fp, 0)) * 1000.0;
  out.pulseNs = fp.GetPulseWidthAtTime(0);
  out.pulseM = TimeToDistance(fp, GetPulseDurationAt(fp, 0)) * 1000.0;
  const TSorBlockKeyEvents& k = *trace.KeyEvents;
  const int32_t n = k.Events.Count();
  if (n == 0)
    return out;

  // The trace's floor: a low percentile of its levels.
  const int32_t points = GetPointCount(trace);
  std::vector<float> levels(static_cast<size_t>(std::max(points, 0)));
  for (int32_t i = 0; i < points; ++i)
    levels[static_cast<size_t>(i)] = LevelAtPointF(trace, i);
  std::vector<float> sorted = levels;
  // The level a twentieth of the way up the sorted order serves as floor: index 1000 of 20000
  // points. A partial sort is enough to place that one element.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 20), sorted.end());
  const double floor = sorted.empty() ? -100.0 : sorted[sorted.size() / 20];
  const double lastM = trace.PointToDistance(points - 1) * 1000.0;

  int32_t first = 0;
  const TSorBlockKeyEvents1E& f = *k.Events.At(0);
  // A first event further out than the isolation distance is not the front; it is then scored as
  // an ordinary event, and SetNeighbours gets no return at 0 m.
  if (TraceTimeToMetres(trace, f.EPT) < IsolationDistanceM(out.pulseM)) {
    out.frontReflectanceDb = f.ER != 0 ? f.ER * 0.001 : NoReflectance;
    first = 1;
  }
  for (int32_t i = first; i < n; ++i) {
    const TSorBlockKeyEvents1E& s = *k.Events.At(i);
    ReferenceEvent e;
    e.kind = "maker";
    e.positionM = TraceTimeToMetres(trace, s.EPT);
    // Stored losses and reflectances are in thousandths of a dB, so 250 becomes 0.25 dB. A
    // reflectance of 0 is read as no reflection.
    e.stepDb = s.ReadLoss * 0.001;
    e.reflectanceDb = s.ER != 0 ? s.ER * 0.001 : NoReflectance;
    e.terminal = i == n - 1 || IsEndEvent(s);
    // The level before the event, over a pulse.
    const double level = LevelAtDistanceKm(trace, std::max(0.0, e.positionM - out.pulseM - out.spacingM) / 1000.0);
    e.levelDb = level;
    e.snrDb = level - floor;
    // Shown: inside the points and above the floor.
    if (e.positionM > lastM || e.snrDb < 3.0)
      continue;
    const char c = EventCodeChar(s, 0);
    e.saturated = c == '2';
    out.events.push_back(e);
    if (e.terminal)
      break;
  }
  out.endToEndLossDb = k.EEL * 0.001;
  SetNeighbours(out, first == 1);
  return out;
}
