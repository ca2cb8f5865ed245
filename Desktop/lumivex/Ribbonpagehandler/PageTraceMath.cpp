/*
 * Converts between marker positions and trace times with the distance per time unit that follows
 * from the group index, and reads levels, the trace type and control texts for the pages.
 */
#include "PageTraceMath.h"

#include <cmath>

#include "sor/SorDistance.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

namespace PageTraceMath {

double KmPerTime(const TSorData& d) { return SorDistance::KmPerTime(SorDistance::GroupIndex(d.FixedParameters->GI)); }

double MarkerTime(const TSorData& d, long position) { return position * 1e-5 / KmPerTime(d) + d.GeneralParameters->UO; }

// Undoes MarkerTime: at 0.01 km per unit and an offset of 100, position 500000 (5 km) is time 600,
// and 600 gives 500000 back.
long TimePosition(const TSorData& d, double t)
{
  return static_cast<long>(std::trunc(KmPerTime(d) * (t - d.GeneralParameters->UO) * 100000));
}

double LevelAtPosition(const TSorData& d, long position) { return d.LevelAtTime(MarkerTime(d, position), true); }

// The first match wins, so a text with both RL and AS gives RL, as does one with no match or a
// missing block.
std::string TraceKind(const TSorData& d)
{
  const std::string type = d.ZRVParameters ? d.ZRVParameters->TYP.c_str() : "";
  if (type.find("RL") != std::string::npos)
    return "RL";
  if (type.find("AS") != std::string::npos)
    return "AS";
  if (type.find("TC") != std::string::npos)
    return "TC";
  return "RL";
}

void SetText(TControl* control, const std::string& text)
{
  // The pages refresh on every marker move: an unchanged text is left.
  if (control == nullptr)
    return;
  const UnicodeString shown = AnsiString(text.c_str()).ToUnicode();
  if (control->Text() != shown)
    control->SetText(shown);
}

}  // namespace PageTraceMath
