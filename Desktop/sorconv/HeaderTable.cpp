#include "HeaderTable.h"

#include <string>

#include "CsvFile.h"
#include "CsvFormatters.h"
#include "CsvTextCell.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

double TraceDistance(const TSorData& trace, double time)
{
  const double uo = trace.GeneralParameters->UO;
  const double gi = trace.FixedParameters->GI;
  return SorDistance::KmOfTimeLightAfter(time - uo, SorDistance::GroupIndex(gi));
}

int32_t CountNonNegativePoints(const TSorData& trace)
{
  int32_t count = 0;
  ForEachPointDistance(trace, [&](int32_t, double d) {
    if (d >= 0.0)
      ++count;
  });
  return count;
}

void AddHeaderRows(CsvFile& table, const TSorData& trace)
{
  const TSorBlockFixedParameters& fixed = *trace.FixedParameters;
  const TSorBlockGeneralParameters& general = *trace.GeneralParameters;
  const TString& omid = trace.SupplierParameters->OMID;
  // Without a pulse-width group there is neither a pulse width nor a
  // spacing: those rows keep an empty value.
  const bool hasGroup = !fixed.PWU.empty() && !fixed.DS.empty();

  table.AddPair("Label", "");
  table.AddPair("Date/Time", TimeStampToText(fixed.DTS));
  table.AddEmptyRow();
  table.AddPair("Wavelength", CsvTextCell(WavelengthToText(omid.c_str(), general.NW)));
  table.AddPair("Distance Range", DoubleToText(TraceDistance(trace, fixed.AR) + 0.5, " km", 0));
  table.AddPair("Pulse Width", hasGroup ? ShortToText(fixed.PWU[0], " ns") : "");
  table.AddPair("Attenuation", "");
  // AT is held in tenths of a second; a whole number of seconds shows no decimal.
  table.AddPair("Avg Duration", DoubleToText(fixed.AT / 10.0, " sec", fixed.AT % 10 == 0 ? 0 : 1));
  table.AddPair("IOR", DoubleToText(fixed.GI * 0.00001, "", 5));
  table.AddPair("Data Size", IntToText(CountNonNegativePoints(trace), ""));
  std::string spacing;
  if (hasGroup) {
    // Metres between two points of the first group.
    const double metres =
        SorDistance::LightKmPerS / SorDistance::GroupIndex(fixed.GI) * fixed.DS[0] * 0.0001 * 1e-10 * 1000;
    spacing = DoubleToText(metres, " m", 1);
  }
  table.AddPair("Sample Interval", spacing);
  table.AddEmptyRow();
}
