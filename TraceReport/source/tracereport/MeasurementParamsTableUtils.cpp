/*
 * Reads the acquisition settings of a trace and gives them as text, many with their unit. Stored
 * values are scaled, formatted by GeneralText, LevelText or the TLenUnit calls, and joined to the
 * unit by WithUnit. The fixed parameters are required, and Fixed asserts them; the maker block is
 * optional in some functions and asserted in others.
 */
#include "tracereport/MeasurementParamsTableUtils.h"

#include <cstdio>
#include <locale>
#include <sstream>

#include "rengine/ReportAssert.h"
#include "sor/NumberText.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"

namespace treport {

namespace {

const TSorBlockFixedParameters& Fixed(const TSorData& trace)
{
  RENGINE_ASSERT(trace.FixedParameters);
  return *trace.FixedParameters;
}

std::string WithUnit(const std::string& text, const char* unit) { return text + " " + unit; }

std::string Distance(TLenUnit& units, double km)
{
  char buffer[64];
  units.FormatLength(buffer, sizeof buffer, km, true);
  return buffer;
}

std::string Rounded(TLenUnit& units, double km)
{
  const double value = units.FromKm(km);
  char buffer[64];
  units.FormatRounded(buffer, sizeof buffer, value, value, false);
  return WithUnit(buffer, units.GetCurrentName());
}

}  // namespace

std::string GeneralText(double value, int precision)
{
  std::ostringstream out;
  // The classic locale keeps the decimal sign a dot whatever the global locale is. With 5 digits,
  // a GI of 146850 gives "1.4685".
  out.imbue(std::locale::classic());
  out.precision(precision);
  out << value;
  return out.str();
}

std::string LevelText(double value)
{
  char buffer[64];
  // A value such as -0.0004 prints as "-0.000", hence the pass through WithoutNegativeZero.
  std::snprintf(buffer, sizeof buffer, "%.3lf", value);
  return WithoutNegativeZero(buffer);
}

int32_t MakerPositionValue(const TSorData& trace)
{
  return trace.ZRVParameters ? trace.ZRVParameters->Reserved219 : -1;
}

bool GetAveragesNumber(const TSorData& trace, int32_t& number)
{
  // The override comes first, and with it no maker block is needed.
  if (trace.AveragingOverride) {
    number = trace.OverrideAverages;
    return true;
  }
  RENGINE_ASSERT(trace.ZRVParameters);
  const uint16_t nasf = trace.ZRVParameters->NASF;
  // Returning here avoids a division by zero and leaves number untouched. Otherwise the result is
  // whole: NAV 1000 with NASF 300 gives 3.
  if (nasf == 0) {
    return false;
  }
  number = Fixed(trace).NAV / nasf;
  return true;
}

int32_t GetAveragingTime(const TSorData& trace)
{
  return trace.AveragingOverride ? trace.OverrideAveragingTime : Fixed(trace).AT;
}

std::string GroupIndexText(const TSorData& trace, TLenUnit&) { return GeneralText(Fixed(trace).GI * 1e-5, 5); }

std::string BackscatterCoefficientText(const TSorData& trace, TLenUnit& units)
{
  // BC is held in tenths with the sign left off: 800 gives "-80".
  return WithUnit(GeneralText(-Fixed(trace).BC * 0.1, 2), units.GetLevelUnitName());
}

std::string RangeText(const TSorData& trace, TLenUnit& units)
{
  return Rounded(units, trace.TimeToDistance(Fixed(trace).AR));
}

std::string MakerPositionText(const TSorData& trace, TLenUnit& units)
{
  // Without the block the position would be -1, which is a marker and not a time to convert.
  RENGINE_ASSERT(trace.ZRVParameters);
  return Rounded(units, trace.TimeToDistance(MakerPositionValue(trace)));
}

std::string StartDistanceText(const TSorData& trace, TLenUnit& units)
{
  return Distance(units, trace.TimeToDistance(trace.GetStartTime()));
}

std::string EndDistanceText(const TSorData& trace, TLenUnit& units)
{
  return Distance(units, trace.TimeToDistance(trace.GetEndTime()));
}

std::string ResolutionText(const TSorData& trace, TLenUnit& units)
{
  return WithUnit(GeneralText(units.ToSmallUnit(Fixed(trace).GetPointSpacing()), 2), units.GetSmallUnitName());
}

std::string PulseWidthText(const TSorData& trace, TLenUnit& units)
{
  // The pulse width is taken at distance 0, and the cast cuts off its fraction.
  const int pulse = static_cast<int>(trace.GetPulseWidthAtTime(trace.DistanceToTime(0.0)));
  return WithUnit(std::to_string(pulse), units.GetTimeUnitName());
}

bool IsAveragingByTime(const TSorData& trace)
{
  return trace.ZRVParameters && (trace.ZRVParameters->IsFast() || trace.ZRVParameters->IsTimeMode());
}

std::string AveragingText(const TSorData& trace, TLenUnit&)
{
  const int32_t t = GetAveragingTime(trace);
  // Fast mode is tested first, so it wins when both flags hold. The time is in tenths of a second:
  // 5 shows as "0.5" here, and 900 in time mode as "1:30".
  if (trace.ZRVParameters && trace.ZRVParameters->IsFast()) {
    return GeneralText(t / 10.0, 1);
  }
  if (trace.ZRVParameters && trace.ZRVParameters->IsTimeMode()) {
    return std::to_string(t / 600) + ":" + std::to_string((t / 10) % 60);
  }
  int32_t number = 0;
  // A maker block with no averages per sample leaves the number undefined.
  return GetAveragesNumber(trace, number) ? std::to_string(number) : "-";
}

std::string LossThresholdText(const TSorData& trace, TLenUnit& units)
{
  return WithUnit(LevelText(Fixed(trace).LT / 1000.0), units.GetLevelUnitName());
}

std::string ReflectanceThresholdText(const TSorData& trace, TLenUnit& units)
{
  // The minus sign is added here: RT 40000 shows as "-40.000".
  return WithUnit(LevelText(-(Fixed(trace).RT / 1000.0)), units.GetLevelUnitName());
}

std::string EndThresholdText(const TSorData& trace, TLenUnit& units)
{
  return WithUnit(LevelText(Fixed(trace).ET / 1000.0), units.GetLevelUnitName());
}

std::string EndToEndLossText(const TSorData& trace, TLenUnit&)
{
  // A trace without key events gives "0.000" and not an empty text.
  return LevelText(trace.KeyEvents ? trace.KeyEvents->EEL / 1000.0 : 0.0);
}

std::string OrlText(const TSorData& trace, TLenUnit&)
{
  return LevelText(trace.KeyEvents ? trace.KeyEvents->ORL / 1000.0 : 0.0);
}

}  // namespace treport
