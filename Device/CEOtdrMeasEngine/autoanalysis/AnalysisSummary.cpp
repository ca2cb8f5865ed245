/*
 * Writes the analysis result as an ini file: the totals go into one main section, then each event
 * gets a numbered section of its own, counted from Line0.
 */
#include "analysis/AnalysisSummary.h"

#include <string>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoEventLine.h"
#include "utility/CLocaleText.h"

namespace {

// %lg keeps six significant digits, so 12.3456789 is written as 12.3457.
void Put(TIniSection& section, const char* key, double value)
{
  section.SetKey(key, devutil::FormatC("%lg", value).c_str());
}

}  // namespace

int WriteEventKeys(const TAutoEvent& e, TIniSection& section)
{
  Put(section, "L1", e.StartDist);
  Put(section, "L2", e.LeadEndDist);
  // Le is written only when the event lies apart from the end of its lead-in; without it, L2 holds
  // for both.
  if (e.EventDist != e.LeadEndDist)
    Put(section, "Le", e.EventDist);
  Put(section, "P1", e.StartLevel);
  Put(section, "P2", e.LeadEndLevel);
  Put(section, "dB/km", LeadInSlope(e));
  Put(section, "Splice", e.Loss);
  std::string refl = "Refl";
  // The kind becomes part of the key: 'R' gives ReflR, and 0 leaves Refl.
  if (e.Kind != 0)
    refl += e.Kind;
  Put(section, refl.c_str(), e.PeakLevel);
  return 1;
}

int TAutoAnalyzer::WriteSummary(TIni& ini) const
{
  TIniSection& main = *ini.AddSection("Main");
  main.SetKey("Lines", devutil::FormatC("%d", Events.Count()).c_str());
  Put(main, "Lend", EndDistance);
  Put(main, "Loss", TotalLoss);
  Put(main, "DR", DynamicRange);
  Put(main, "1Refl", FrontPeakLevel);
  Put(main, "Dz0.1dB", DeadZone01);
  Put(main, "Dz0.5dB", DeadZone05);
  int result = 1;
  for (int32_t i = 0; i < Events.Count(); ++i) {
    TIniSection& section = *ini.AddSection(devutil::FormatC("Line%d", i).c_str());
    result = WriteEventKeys(*Events.At(i), section);
  }
  return result;
}

int TAutoAnalyzer::SaveSummary(const char* fileName) const
{
  TIni ini(fileName);
  WriteSummary(ini);
  return ini.Save();
}
