#include "TraceScore.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/EventCode.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TraceAccess.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"

namespace {

// dB error of one point whose power stands 10^(snr/5) above the noise.
double PointNoiseDb(double snrDb) { return 5.0 / std::log(10.0) * std::pow(10.0, -snrDb / 5.0); }

// Height of a reflection of R dB above backscatter of bc dB for a pulse of w ns.
double ReflectionHeight(double r, double bc, double w)
{
  return 5.0 * std::log10(1.0 + std::pow(10.0, (r - bc - 10.0 * std::log10(std::max(w, 1e-3))) / 10.0));
}

// Whether the step or the reflection of an event stands out of the noise
// well enough for any analysis to see it: five standard deviations of the
// difference of the fibre's means before and after it, or of the peak
// over one pulse.
bool Resolvable(const ReferenceEvent& e, const ReferenceSet& set, double bc)
{
  if (std::isnan(e.snrDb))
    return true;
  if (e.snrDb < 3.0)
    return false;
  if (e.terminal)
    return true;
  const double sigma = PointNoiseDb(e.snrDb);
  const double stretch = std::min({e.gapBeforeM, e.gapAfterM, 1000.0});
  const double n = std::max(stretch / std::max(set.spacingM, 1e-3), 1.0);
  if (std::fabs(e.stepDb) >= 5.0 * sigma * std::sqrt(2.0 / n))
    return true;
  if (e.Reflective()) {
    const double pulsePoints = std::max(set.pulseM / std::max(set.spacingM, 1e-3), 1.0);
    return ReflectionHeight(e.reflectanceDb, bc, set.pulseNs) >= 5.0 * sigma / std::sqrt(pulsePoints);
  }
  return false;
}

std::vector<FoundEvent> FoundEvents(const TSorData& d)
{
  std::vector<FoundEvent> out;
  const TSorBlockKeyEvents& k = *d.KeyEvents;
  for (int32_t i = 0; i < k.Events.Count(); ++i) {
    const TSorBlockKeyEvents1E& e = *k.Events.At(i);
    FoundEvent f;
    f.positionM = TraceTimeToMetres(d, e.EPT);
    f.lossDb = e.ReadLoss * 0.001;
    f.reflectanceDb = e.ER * 0.001;
    f.code = EventCodeChar(e, 0);
    f.end = IsEndEvent(e);
    f.position = EventCodeChar(e, 1);
    f.markedDoubled = f.code == 'd' || f.code == 'D' || std::string(e.CMT.c_str()).find("doubled") != std::string::npos;
    f.aci = e.ACI;
    out.push_back(f);
  }
  return out;
}

}  // namespace

const char* PathName(AnalysisPath path) { return path == AnalysisPath::Desktop ? "desktop" : "fixed"; }

void RunAnalysis(TSorData& trace, AnalysisPath path)
{
  TAutoAnalyzer analyzer;
  if (path == AnalysisPath::Desktop) {
    analyzer.AnalyseTrace(&trace, nullptr);
    return;
  }
  // The request the measurement engine makes after a complete measurement.
  TTH th;
  th.SetFreshMeasurement();
  analyzer.AnalyseTrace(&trace, &th);
}

TraceScore ScoreAnalysedTrace(const TSorData& d, const ReferenceSet& ref)
{
  TraceScore s;
  s.label = ref.name;
  s.fromMaker = ref.fromMaker;
  s.pulseNs = ref.pulseNs;
  s.spacingM = ref.spacingM;
  // Another maker places an event by its own rule within the pulse's
  // spread: half the pulse in the fibre counts as the same place.
  s.toleranceM = std::max(2.0 * ref.spacingM, 10.0);
  if (ref.fromMaker)
    s.toleranceM = std::max(s.toleranceM, ref.pulseM / 2);
  s.lossThresholdDb = GetLossThreshold(*d.FixedParameters);
  s.reflectanceThresholdDb = GetReflectanceThreshold(*d.FixedParameters);
  s.endThresholdDb = GetEndThreshold(*d.FixedParameters);
  s.found = FoundEvents(d);
  const double bc = -d.FixedParameters->BC * 0.1;

  for (const ReferenceEvent& e : ref.events) {
    EventScore es;
    es.ref = e;
    const bool above = e.terminal || std::fabs(e.stepDb) >= s.lossThresholdDb ||
                       (e.Reflective() && e.reflectanceDb >= s.reflectanceThresholdDb);
    // Another maker's events count whenever the trace shows them.
    es.counted = ref.fromMaker || (above && Resolvable(e, ref, bc));
    s.events.push_back(es);
  }

  // Nearest pairs first, each event and each found event used once; the
  // front (found[0]) stands for the front connector only.
  std::vector<std::tuple<double, size_t, size_t>> pairs;
  for (size_t i = 0; i < s.events.size(); ++i)
    for (size_t j = 1; j < s.found.size(); ++j) {
      const double dm = std::fabs(s.found[j].positionM - s.events[i].ref.positionM);
      if (dm <= s.toleranceM)
        pairs.emplace_back(dm, i, j);
    }
  std::sort(pairs.begin(), pairs.end());
  std::vector<bool> used(s.found.size(), false);
  for (const auto& [dm, i, j] : pairs) {
    if (s.events[i].found >= 0 || used[j])
      continue;
    s.events[i].found = static_cast<int32_t>(j);
    used[j] = true;
  }

  for (EventScore& es : s.events) {
    if (es.found < 0)
      continue;
    const FoundEvent& f = s.found[static_cast<size_t>(es.found)];
    es.positionErrorM = f.positionM - es.ref.positionM;
    if (!es.ref.terminal && !std::isnan(es.ref.stepDb))
      es.lossErrorDb = f.lossDb - es.ref.stepDb;
    if (es.ref.Reflective()) {
      if (es.ref.saturated)
        es.saturatedAsBound = f.code == '2' && f.reflectanceDb <= es.ref.reflectanceDb + 1.0;
      else
        es.reflectanceErrorDb = f.reflectanceDb - es.ref.reflectanceDb;
    }
  }
  for (size_t j = 1; j < s.found.size(); ++j) {
    if (used[j])
      continue;
    bool ghost = false;
    for (double g : ref.ghostsM)
      ghost = ghost || std::fabs(s.found[j].positionM - g) <= s.toleranceM;
    if (ghost && s.found[j].markedDoubled)
      continue;
    ++s.falsePositives;
    if (ghost)
      ++s.ghostsReported;
  }
  for (const FoundEvent& f : s.found)
    if (f.aci >= 32767 || f.aci <= -32767)
      ++s.clampedSlopes;

  if (!s.events.empty() && s.events.back().ref.terminal) {
    s.hasEnd = true;
    const ReferenceEvent& end = s.events.back().ref;
    if (s.found.size() > 1) {
      s.endErrorM = s.found.back().positionM - end.positionM;
      s.endFound = std::fabs(s.endErrorM) <= s.toleranceM;
      const FoundEvent& f = s.found.back();
      s.endCodedRight = s.endFound && f.position == (f.lossDb >= s.endThresholdDb - 0.0005 ? 'E' : 'O');
    }
  }
  if (!std::isnan(ref.endToEndLossDb) && s.found.size() > 1)
    s.endToEndErrorDb = GetEndToEndLoss(*d.KeyEvents) - ref.endToEndLossDb;
  if (!s.found.empty() && (!ref.fromMaker || ref.frontReflectanceDb > NoReflectance)) {
    s.frontLossDb = s.found[0].lossDb;
    s.frontReflective = ref.frontReflectanceDb > NoReflectance;
    s.frontSaturated = ref.frontSaturated;
    if (s.frontReflective && !s.frontSaturated)
      s.frontReflectanceErrorDb = s.found[0].reflectanceDb - ref.frontReflectanceDb;
  }
  return s;
}

TraceScore AnalyseAndScore(const TSorData& trace, const ReferenceSet& ref, AnalysisPath path)
{
  // The copy goes through the file bytes, as a trace opened from a file.
  const std::vector<uint8_t> bytes = WriteSorBytes(const_cast<TSorData&>(trace));
  std::unique_ptr<TSorData> read = ReadSorBytes(bytes.data(), bytes.size());
  if (!read)
    throw std::runtime_error("the trace does not read back from its own bytes");
  TSorData& copy = *read;
  copy.ComputeLevelRange();
  RunAnalysis(copy, path);
  TraceScore s = ScoreAnalysedTrace(copy, ref);
  s.path = path;
  return s;
}
