/*
 * Gathers the scores of single traces into totals, checks those totals against accuracy targets
 * and writes both as text and JSON. ScoreTotals::Add folds in one TraceScore at a time, keeping
 * signed errors in lists and hits in tallies keyed by a bin name. CheckTargets and the writers
 * then reduce the lists through MagnitudeStats, so the console and the JSON show the same figures.
 * NaN stands throughout for a value that could not be measured, and it is kept out of the
 * statistics. Totals have to be complete before the checks are made, since a TargetCheck holds
 * values and not references to them.
 */
#include "ScoreSummary.h"
#include "sor/SorDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string Format(const char* format, double v)
{
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string PulseBin(double ns) { return Format("%g ns", ns); }

// Spacing to the previous return, in pulse lengths.
std::string SpacingBin(double gapM, double pulseM)
{
  // A 45 m gap with a 10 m pulse is 4.5 pulses and falls in bin c. An unknown pulse length, like
  // an infinite gap, ends in the last bin. The leading letters keep the bins in rising order, as
  // the tally map sorts its keys as text.
  const double p = pulseM > 0 ? gapM / pulseM : 1e9;
  if (p < 1.5)
    return "a <1.5 pulses";
  if (p < 3)
    return "b 1.5-3 pulses";
  if (p < 10)
    return "c 3-10 pulses";
  if (p < 20)
    return "d 10-20 pulses";
  return "e >=20 pulses";
}

std::string SnrBin(double snr)
{
  // NaN has to be caught first: each comparison below would be false and it would land in the best
  // bin. Lower bounds belong to their bin, so exactly 20 dB is in "c 20-30 dB".
  if (std::isnan(snr))
    return "unknown";
  if (snr < 10)
    return "a <10 dB";
  if (snr < 20)
    return "b 10-20 dB";
  if (snr < 30)
    return "c 20-30 dB";
  return "d >=30 dB";
}

// Splits connectors, mechanical splices and ends by their reflection, because a clipped reflection
// is harder to measure than a clean one or none. A connector that clips becomes "connector
// (saturated)". A splice whose step is NaN stays plain "splice", since NaN is not below 0.
std::string KindBin(const ReferenceEvent& e)
{
  if (e.kind == "connector" || e.kind == "mechanical" || e.kind == "end" || e.kind == "break")
    return e.kind + (e.Reflective() ? (e.saturated ? " (saturated)" : " (reflective)") : " (no reflection)");
  if (e.kind == "splice" && e.stepDb < 0)
    return "splice (gainer)";
  return e.kind;
}

void Count(Tally& t, bool found)
{
  ++t.counted;
  if (found)
    ++t.found;
}

std::string Json(const std::string& s)
{
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

// JSON has no notation for NaN or infinity, so both become null.
std::string JsonNumber(double v) { return std::isfinite(v) ? Format("%.6g", v) : "null"; }

std::string StatsJson(const std::vector<double>& v)
{
  const ErrorStats s = MagnitudeStats(v);
  return "{\"count\":" + std::to_string(s.count) + ",\"median\":" + JsonNumber(s.median) +
         ",\"p90\":" + JsonNumber(s.p90) + ",\"max\":" + JsonNumber(s.max) + "}";
}

std::string TallyJson(const std::map<std::string, Tally>& m)
{
  std::string out = "{";
  for (const auto& [k, t] : m) {
    // Anything longer than the opening brace means an entry is already there and a comma is due.
    if (out.size() > 1)
      out += ",";
    out += Json(k) + ":{\"counted\":" + std::to_string(t.counted) + ",\"found\":" + std::to_string(t.found) + "}";
  }
  return out + "}";
}

void PrintStats(const char* name, const std::vector<double>& v, const char* unit, FILE* out)
{
  const ErrorStats s = MagnitudeStats(v);
  // The count is taken after NaN is dropped, so a list holding nothing but NaN also prints a dash.
  if (s.count == 0) {
    std::fprintf(out, "  %-38s      -\n", name);
    return;
  }
  std::fprintf(out, "  %-38s %6zu  median %8.3f  p90 %8.3f  max %9.3f %s\n", name, s.count, s.median, s.p90, s.max,
               unit);
}

void PrintTallies(const char* title, const std::map<std::string, Tally>& m, FILE* out)
{
  std::fprintf(out, "  recall by %s:\n", title);
  for (const auto& [k, t] : m)
    std::fprintf(out, "    %-30s %5d of %5d  %6.1f %%\n", k.c_str(), t.found, t.counted, 100.0 * t.Rate());
}

// With nothing to count the result is 1, not a division by zero; CheckTargets marks such a target
// as not applying.
double Fraction(int32_t a, int32_t b) { return b > 0 ? static_cast<double>(a) / b : 1.0; }

}  // namespace

// Takes its list by value because it removes, changes and reorders elements, while the callers'
// signed errors must stay as they are.
ErrorStats MagnitudeStats(std::vector<double> values)
{
  ErrorStats s;
  // NaN must go before the sort: it has no order against other numbers, and std::sort requires a
  // consistent one.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
  for (double& v : values)
    v = std::fabs(v);
  std::sort(values.begin(), values.end());
  s.count = values.size();
  // An empty list has to leave here, as size() - 1 below would wrap around.
  if (values.empty())
    return s;
  // Picks an actual element by nearest rank, without interpolation. With 5 values the median is
  // ceil(2.5) - 1 = index 2 and p90 is ceil(4.5) - 1 = index 4, the largest. With 4 values the
  // median is index 1, the lower of the middle two.
  const auto at = [&](double q) {
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size()))) - 1;
    return values[std::min(i, values.size() - 1)];
  };
  s.median = at(0.5);
  s.p90 = at(0.9);
  s.max = values.back();
  return s;
}

void ScoreTotals::Add(const TraceScore& s)
{
  ++traces;
  // One-way pulse length at a fixed index, used here for the spacing bins alone: 100 ns is about
  // 10.2 m.
  const double pulseM = s.pulseNs / 2.0 * SorDistance::LightMPerNs / 1.468;
  // The position allowance is two spacings but at least 3 m: 1 m spacing gives 3 m, 5 m spacing
  // gives 10 m.
  const double posLimit = std::max(2.0 * s.spacingM, 3.0);
  for (const EventScore& e : s.events) {
    // found is an index into the trace's found events, negative for a miss.
    const bool found = e.found >= 0;
    if (found)
      ++truePositives;
    // An event that is not counted stays out of recall and the tallies, yet when matched it is
    // still a true positive above and its errors are kept below. truePositives can therefore
    // exceed recall.found.
    if (e.counted) {
      Count(recall, found);
      Count(byKind[KindBin(e.ref)], found);
      Count(byPulse[PulseBin(s.pulseNs)], found);
      Count(bySpacing[SpacingBin(e.ref.gapBeforeM, pulseM)], found);
      Count(bySnr[SnrBin(e.ref.snrDb)], found);
    }
    if (!found)
      continue;
    positionAllM.push_back(e.positionErrorM);
    if (!std::isnan(e.lossErrorDb)) {
      lossAllDb.push_back(e.lossErrorDb);
      // A gross error is a small step measured more than 1 dB wrong, such as a 0.2 dB splice
      // reported as 1.5 dB. A NaN reference step fails the comparison and is not counted.
      if (std::fabs(e.ref.stepDb) < 0.5 && std::fabs(e.lossErrorDb) > 1.0)
        ++grossLossErrors;
    }
    if (!std::isnan(e.reflectanceErrorDb))
      reflectanceAllDb.push_back(e.reflectanceErrorDb);
    if (e.ref.Reflective() && e.ref.saturated) {
      ++saturated;
      if (e.saturatedAsBound)
        ++saturatedAsBound;
    }
    if (e.ref.isolated) {
      positionIsolatedM.push_back(e.positionErrorM);
      // Dividing by the trace's own allowance lets traces of different spacing share one target: 2
      // m off against 3 m gives 0.67, and 1 is the limit.
      positionIsolatedScaled.push_back(e.positionErrorM / posLimit);
      if (!std::isnan(e.lossErrorDb))
        lossIsolatedDb.push_back(e.lossErrorDb);
      if (!std::isnan(e.reflectanceErrorDb))
        reflectanceIsolatedDb.push_back(e.reflectanceErrorDb);
    }
  }
  falsePositives += s.falsePositives;
  ghostsReported += s.ghostsReported;
  clampedSlopes += s.clampedSlopes;
  if (s.hasEnd) {
    ++tracesWithEnd;
    if (s.endFound)
      ++endsFound;
    if (s.endCodedRight)
      ++endsCodedRight;
    // A missed end is entered as a huge distance. Left as NaN it would be dropped by
    // MagnitudeStats, and missed ends would not show in the end position figures.
    endErrorM.push_back(std::isnan(s.endErrorM) ? 1e9 : s.endErrorM);
  }
  // Traces without a total loss to compare are left out of both the numerator and the denominator.
  if (!std::isnan(s.endToEndErrorDb)) {
    ++tracesWithTotal;
    if (std::fabs(s.endToEndErrorDb) <= 0.3)
      ++totalsWithin;
    endToEndDb.push_back(s.endToEndErrorDb);
  }
  // The front reflectance is recorded just for fronts whose loss is known, but may itself be
  // missing.
  if (!std::isnan(s.frontLossDb)) {
    ++fronts;
    if (std::fabs(s.frontLossDb) <= 0.05)
      ++frontsWithoutLoss;
    frontLossDb.push_back(s.frontLossDb);
    if (!std::isnan(s.frontReflectanceErrorDb))
      frontReflectanceDb.push_back(s.frontReflectanceErrorDb);
  }
}

// Each check carries its value, its limit as text, the verdict, and whether there was any data for
// it. Checks with applies false can still hold a verdict, so readers must look at applies first.
std::vector<TargetCheck> CheckTargets(const ScoreTotals& t, bool maker)
{
  std::vector<TargetCheck> c;
  const auto add = [&](const std::string& name, double value, const std::string& limit, bool pass, bool applies) {
    c.push_back({name, value, limit, pass, applies});
  };
  // Stored maker events are held to two targets: recall and loss. The others are left out of the
  // list altogether, not marked as not applying.
  if (maker) {
    // Compares the two counts as integers, so "= 1" is exact and does not hang on a rounded
    // quotient.
    add("recall of shown events", t.recall.Rate(), "= 1", t.recall.found == t.recall.counted, t.recall.counted > 0);
    const ErrorStats loss = MagnitudeStats(t.lossIsolatedDb);
    add("max loss error, isolated (dB)", loss.max, "<= 0.1", loss.max <= 0.1, loss.count > 0);
    return c;
  }
  add("recall", t.recall.Rate(), ">= 0.97", t.recall.Rate() >= 0.97, t.recall.counted > 0);
  add("precision", t.Precision(), ">= 0.97", t.Precision() >= 0.97, true);
  // The errors were already divided by each trace's allowance in Add, hence the limit of 1 with no
  // unit.
  const ErrorStats pos = MagnitudeStats(t.positionIsolatedScaled);
  add("p90 position error, isolated / max(2 spacings, 3 m)", pos.p90, "<= 1", pos.p90 <= 1.0, pos.count > 0);
  const ErrorStats loss = MagnitudeStats(t.lossIsolatedDb);
  add("p90 loss error, isolated (dB)", loss.p90, "<= 0.05", loss.p90 <= 0.05, loss.count > 0);
  // This check and the next apply even with no data, as a count of zero is itself the wanted
  // result.
  add("loss errors > 1 dB on steps < 0.5 dB", t.grossLossErrors, "= 0", t.grossLossErrors == 0, true);
  add("attenuations at the 16-bit clamp", t.clampedSlopes, "= 0", t.clampedSlopes == 0, true);
  const ErrorStats refl = MagnitudeStats(t.reflectanceIsolatedDb);
  add("max reflectance error, unsaturated isolated (dB)", refl.max, "<= 1", refl.max <= 1.0, refl.count > 0);
  add("saturated reflections reported as a bound", Fraction(t.saturatedAsBound, t.saturated), "= 1",
      t.saturatedAsBound == t.saturated, t.saturated > 0);
  // The denominator is the traces that have an end, while the coding check after it divides by the
  // ends found, so a missed end is not penalised twice.
  add("end found", Fraction(t.endsFound, t.tracesWithEnd), ">= 0.98", Fraction(t.endsFound, t.tracesWithEnd) >= 0.98,
      t.tracesWithEnd > 0);
  // E at or above the end threshold in force, O below it.
  add("found ends coded by their loss", Fraction(t.endsCodedRight, t.endsFound), "= 1", t.endsCodedRight == t.endsFound,
      t.endsFound > 0);
  // The limit is inclusive: 19 of 20 traces within 0.3 dB is 0.95 and passes.
  add("end-to-end loss within 0.3 dB", Fraction(t.totalsWithin, t.tracesWithTotal), ">= 0.95",
      Fraction(t.totalsWithin, t.tracesWithTotal) >= 0.95, t.tracesWithTotal > 0);
  add("front without loss (|loss| <= 0.05 dB)", Fraction(t.frontsWithoutLoss, t.fronts), "= 1",
      t.frontsWithoutLoss == t.fronts, t.fronts > 0);
  const ErrorStats front = MagnitudeStats(t.frontReflectanceDb);
  add("max front reflectance error, unsaturated (dB)", front.max, "<= 2", front.max <= 2.0, front.count > 0);
  return c;
}

void PrintTraceTable(const std::vector<TraceScore>& scores, FILE* out)
{
  // The header widths match those of the row format below; a change to one needs the same change
  // in the other.
  std::fprintf(out, "%-36s %6s %-7s %6s %5s %5s %4s %3s %9s %8s %8s %8s\n", "trace", "seed", "path", "pulse", "count",
               "found", "FP", "gh", "end(m)", "EEL(dB)", "front", "frontR");
  for (const TraceScore& s : scores) {
    int32_t counted = 0, found = 0;
    // Both figures cover counted events alone, so a matched but uncounted event does not show in
    // the row.
    for (const EventScore& e : s.events)
      if (e.counted) {
        ++counted;
        found += e.found >= 0 ? 1 : 0;
      }
    // A dash means the trace has no end to find, "none" that it has one without a measured error.
    const std::string end = !s.hasEnd ? "-" : std::isnan(s.endErrorM) ? "none" : Format("%+.1f", s.endErrorM);
    // The seed is cast because uint64_t is not the type %llu expects on all platforms. The strings
    // made by Format live until the call has returned, so their c_str() pointers stay valid here.
    std::fprintf(out, "%-36s %6llu %-7s %6g %5d %5d %4d %3d %9s %8s %8s %8s\n", s.label.substr(0, 36).c_str(),
                 static_cast<unsigned long long>(s.seed), PathName(s.path), s.pulseNs, counted, found, s.falsePositives,
                 s.ghostsReported, end.c_str(),
                 std::isnan(s.endToEndErrorDb) ? "-" : Format("%+.3f", s.endToEndErrorDb).c_str(),
                 std::isnan(s.frontLossDb) ? "-" : Format("%+.3f", s.frontLossDb).c_str(),
                 std::isnan(s.frontReflectanceErrorDb) ? "-" : Format("%+.2f", s.frontReflectanceErrorDb).c_str());
  }
}

void PrintEventDetails(const TraceScore& s, FILE* out)
{
  std::fprintf(out, "-- %s seed %llu %s (tolerance %.1f m, thresholds %.3f dB, %.1f dB)\n", s.label.c_str(),
               static_cast<unsigned long long>(s.seed), PathName(s.path), s.toleranceM, s.lossThresholdDb,
               s.reflectanceThresholdDb);
  for (const EventScore& e : s.events) {
    std::fprintf(out, "   %-10s %10.2f m step %+7.3f R %7.2f snr %5.1f %s%s%s", e.ref.kind.c_str(), e.ref.positionM,
                 std::isnan(e.ref.stepDb) ? 0.0 : e.ref.stepDb, e.ref.Reflective() ? e.ref.reflectanceDb : 0.0,
                 std::isnan(e.ref.snrDb) ? 0.0 : e.ref.snrDb, e.counted ? "C" : "-", e.ref.isolated ? "I" : "-",
                 e.ref.saturated ? "S" : "-");
    if (e.found >= 0) {
      // Valid only for the same TraceScore, as the index refers to that trace's own found list.
      const FoundEvent& f = s.found[static_cast<size_t>(e.found)];
      std::fprintf(out, "  -> %10.2f m loss %+8.3f R %8.2f %c  dpos %+6.2f dloss %+7.3f dR %+6.2f\n", f.positionM,
                   f.lossDb, f.reflectanceDb, f.code, e.positionErrorM, std::isnan(e.lossErrorDb) ? 0.0 : e.lossErrorDb,
                   std::isnan(e.reflectanceErrorDb) ? 0.0 : e.reflectanceErrorDb);
    } else {
      std::fprintf(out, "  -> missed\n");
    }
  }
  // Lists the analysis's events whether or not they match a reference, so false ones can be
  // spotted. An E after the code marks the one taken as end: "1200.0(1E 3.000)".
  std::fprintf(out, "   found:");
  for (const FoundEvent& f : s.found)
    std::fprintf(out, " %.1f(%c%s %.3f)", f.positionM, f.code, f.end ? "E" : "", f.lossDb);
  std::fprintf(out, "\n");
}

void PrintTotals(const std::string& title, const ScoreTotals& t, const std::vector<TargetCheck>& checks, FILE* out)
{
  std::fprintf(out, "\n== %s: %d traces\n", title.c_str(), t.traces);
  // Precision is the matched events over matched plus false ones: 97 matched and 3 false give 97.0
  // %.
  std::fprintf(out, "  recall %d of %d = %.1f %%; precision %d of %d = %.1f %% (%d false, %d of them echoes)\n",
               t.recall.found, t.recall.counted, 100.0 * t.recall.Rate(), t.truePositives,
               t.truePositives + t.falsePositives, 100.0 * t.Precision(), t.falsePositives, t.ghostsReported);
  PrintTallies("kind", t.byKind, out);
  PrintTallies("pulse", t.byPulse, out);
  PrintTallies("spacing to the previous return", t.bySpacing, out);
  PrintTallies("SNR at the event", t.bySnr, out);
  std::fprintf(out, "  errors (magnitudes):\n");
  PrintStats("position, isolated", t.positionIsolatedM, "m", out);
  PrintStats("position, all matched", t.positionAllM, "m", out);
  PrintStats("loss, isolated", t.lossIsolatedDb, "dB", out);
  PrintStats("loss, all matched", t.lossAllDb, "dB", out);
  PrintStats("reflectance, isolated unsaturated", t.reflectanceIsolatedDb, "dB", out);
  PrintStats("reflectance, all unsaturated", t.reflectanceAllDb, "dB", out);
  PrintStats("end position", t.endErrorM, "m", out);
  PrintStats("end-to-end loss", t.endToEndDb, "dB", out);
  PrintStats("front loss", t.frontLossDb, "dB", out);
  PrintStats("front reflectance, unsaturated", t.frontReflectanceDb, "dB", out);
  std::fprintf(out, "  saturated reflections reported as a bound: %d of %d; attenuations at the clamp: %d\n",
               t.saturatedAsBound, t.saturated, t.clampedSlopes);
  std::fprintf(out, "  targets:\n");
  // "n/a" takes precedence over the verdict, so a target without data prints neither ok nor FAIL.
  for (const TargetCheck& c : checks)
    std::fprintf(out, "    %-4s %-52s %10.4f  (%s)\n",
                 !c.applies ? "n/a"
                 : c.pass   ? "ok"
                            : "FAIL",
                 c.name.c_str(), c.value, c.limit.c_str());
}

// Groups and checks are joined by name: a group whose name is absent from checks gets an empty
// targets list. The traces follow in the order given, one object each.
std::string SummaryJson(const std::map<std::string, ScoreTotals>& groups,
                        const std::map<std::string, std::vector<TargetCheck>>& checks,
                        const std::vector<TraceScore>& scores)
{
  std::string out = "{\n  \"groups\": {";
  bool first = true;
  for (const auto& [name, t] : groups) {
    // The separator is written before each entry but the first, because JSON allows no trailing
    // comma.
    out += first ? "\n" : ",\n";
    first = false;
    out += "    " + Json(name) + ": {\"traces\":" + std::to_string(t.traces) +
           ",\"recall\":" + JsonNumber(t.recall.Rate()) + ",\"counted\":" + std::to_string(t.recall.counted) +
           ",\"found\":" + std::to_string(t.recall.found) + ",\"precision\":" + JsonNumber(t.Precision()) +
           ",\"false_positives\":" + std::to_string(t.falsePositives) +
           ",\"ghosts_reported\":" + std::to_string(t.ghostsReported) +
           ",\"clamped_slopes\":" + std::to_string(t.clampedSlopes) +
           ",\"gross_loss_errors\":" + std::to_string(t.grossLossErrors) +
           ",\"end_found\":" + JsonNumber(Fraction(t.endsFound, t.tracesWithEnd)) +
           ",\"end_to_end_within_0_3\":" + JsonNumber(Fraction(t.totalsWithin, t.tracesWithTotal)) +
           ",\"front_without_loss\":" + JsonNumber(Fraction(t.frontsWithoutLoss, t.fronts)) +
           ",\"saturated_as_bound\":" + JsonNumber(Fraction(t.saturatedAsBound, t.saturated)) +
           ",\n      \"position_isolated_m\":" + StatsJson(t.positionIsolatedM) +
           ",\"position_all_m\":" + StatsJson(t.positionAllM) + ",\"loss_isolated_db\":" + StatsJson(t.lossIsolatedDb) +
           ",\"loss_all_db\":" + StatsJson(t.lossAllDb) +
           ",\"reflectance_isolated_db\":" + StatsJson(t.reflectanceIsolatedDb) +
           ",\"reflectance_all_db\":" + StatsJson(t.reflectanceAllDb) + ",\"end_m\":" + StatsJson(t.endErrorM) +
           ",\"end_to_end_db\":" + StatsJson(t.endToEndDb) + ",\"front_loss_db\":" + StatsJson(t.frontLossDb) +
           ",\"front_reflectance_db\":" + StatsJson(t.frontReflectanceDb) +
           ",\n      \"by_kind\":" + TallyJson(t.byKind) + ",\"by_pulse\":" + TallyJson(t.byPulse) +
           ",\"by_spacing\":" + TallyJson(t.bySpacing) + ",\"by_snr\":" + TallyJson(t.bySnr) + ",\n      \"targets\":[";
    const auto it = checks.find(name);
    if (it != checks.end())
      for (size_t i = 0; i < it->second.size(); ++i) {
        const TargetCheck& c = it->second[i];
        // The std::string in the middle makes this a string concatenation; two bare character
        // pointers cannot be added.
        out += (i > 0 ? "," : "") + std::string("{\"name\":") + Json(c.name) + ",\"value\":" + JsonNumber(c.value) +
               ",\"limit\":" + Json(c.limit) + ",\"applies\":" + (c.applies ? "true" : "false") +
               ",\"pass\":" + (c.pass ? "true" : "false") + "}";
      }
    out += "]}";
  }
  out += "\n  },\n  \"traces\": [";
  for (size_t i = 0; i < scores.size(); ++i) {
    const TraceScore& s = scores[i];
    // Counted anew from the events, with the same rule as the recall tally, so the rows of a
    // group's traces add up to its counted and found values.
    int32_t counted = 0, found = 0;
    for (const EventScore& e : s.events)
      if (e.counted) {
        ++counted;
        found += e.found >= 0 ? 1 : 0;
      }
    // Errors that could not be measured appear as null, which tells them apart from an error of 0.
    out += (i > 0 ? ",\n    " : "\n    ") + std::string("{\"trace\":") + Json(s.label) +
           ",\"source\":" + Json(s.source) + ",\"seed\":" + std::to_string(s.seed) +
           ",\"path\":" + Json(PathName(s.path)) + ",\"pulse_ns\":" + JsonNumber(s.pulseNs) +
           ",\"counted\":" + std::to_string(counted) + ",\"found\":" + std::to_string(found) +
           ",\"false_positives\":" + std::to_string(s.falsePositives) +
           ",\"end_found\":" + (s.endFound ? "true" : "false") + ",\"end_error_m\":" + JsonNumber(s.endErrorM) +
           ",\"end_to_end_error_db\":" + JsonNumber(s.endToEndErrorDb) +
           ",\"front_loss_db\":" + JsonNumber(s.frontLossDb) + "}";
  }
  out += "\n  ]\n}\n";
  return out;
}
