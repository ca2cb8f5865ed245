/*
 * Turns the general parameters of a trace, plus its trace type, into caption and value rows. Free
 * text passes through the trace's own encoding, while coded fields are translated by small lookup
 * tables, two of which yield caption ids and one fixed English words. Captions are fetched during
 * construction, so a missing one throws and no table results.
 */
#include "tracereport/TraceInfoTable.h"

#include <cctype>
#include <utility>

#include "rengine/ReportAssert.h"
#include "sor/TSorData.h"
#include "tracereport/ResourcesLoader.h"
#include "tracereport/TraceText.h"

namespace treport {

namespace {

std::string Upper(const char* text)
{
  std::string s = text ? text : "";
  // toupper is undefined for negative values, hence the cast to unsigned char.
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

}  // namespace

std::string FibreTypeText(int16_t code, const ResourcesLoader& captions)
{
  // Pairs of fibre code and caption id: 651 gives caption 116, and 650 matches nothing and gives
  // "-".
  const std::pair<int16_t, unsigned> table[] = {
      {651, 116},
      {652, 114},
      {653, 115},
      {655, 117},
  };
  for (const auto& row : table) {
    if (row.first == code) {
      return captions.GetString(row.second);
    }
  }
  return "-";
}

std::string BuildConditionText(const char* cdf, const ResourcesLoader& captions)
{
  // Read from the captions each time: a report may change its language.
  const std::pair<const char*, unsigned> table[] = {
      {"BC", 125},
      {"RC", 124},
      {"OT", 123},
  };
  // Upper-casing makes "bc" match "BC"; null becomes empty and falls through to the empty result.
  const std::string code = Upper(cdf);
  for (const auto& row : table) {
    if (code == row.first) {
      return captions.GetString(row.second);
    }
  }
  return "";
}

std::string TraceTypeText(const char* tt)
{
  const std::pair<const char*, const char*> table[] = {
      {"ST", "standard trace"},
      {"RT", "reverse trace"},
      {"DT", "difference trace"},
      {"RF", "reference"},
  };
  const std::string code = Upper(tt);
  for (const auto& row : table) {
    if (code == row.first) {
      return row.second;
    }
  }
  return "";
}

TraceInfoTable::TraceInfoTable(const TSorData& trace, TLenUnit&, const ResourcesLoader& captions)
{
  RENGINE_ASSERT(trace.GeneralParameters);
  RENGINE_ASSERT(trace.FixedParameters);
  const TSorBlockGeneralParameters& g = *trace.GeneralParameters;
  // Captures the trace because its language code decides how the field's bytes are read.
  auto text = [&](const TString& field) { return SorTextToUtf8(trace, field.c_str()); };
  const std::pair<unsigned, std::string> rows[] = {
      {101, text(g.CID)},
      {121, text(g.FID)},
      {119, FibreTypeText(g.FT, captions)},
      {126, text(g.OL)},
      {120, text(g.TL)},
      {112, BuildConditionText(g.CDF.c_str(), captions)},
      {122, TraceTypeText(trace.FixedParameters->TT.c_str())},
      {113, text(g.OP)},
      {118, text(g.CMT)},
  };
  for (const auto& row : rows) {
    AddRow({PlainCell(captions.GetString(row.first) + ":"), RightCell(row.second)});
  }
}

}  // namespace treport
