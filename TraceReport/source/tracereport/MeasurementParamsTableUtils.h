// Texts of the acquisition settings of a trace, shared by the vertical and
// the horizontal measurement parameters tables.
#pragma once

#include <string>

class TSorData;
class TLenUnit;

namespace treport {

// "General notation": at most precision significant digits, as a stream
// writes a double by default.
std::string GeneralText(double value, int precision);
// "%.3lf".
std::string LevelText(double value);

std::string GroupIndexText(const TSorData& trace, TLenUnit& units);
std::string BackscatterCoefficientText(const TSorData& trace, TLenUnit& units);
std::string RangeText(const TSorData& trace, TLenUnit& units);
std::string MakerPositionText(const TSorData& trace, TLenUnit& units);
std::string StartDistanceText(const TSorData& trace, TLenUnit& units);
std::string EndDistanceText(const TSorData& trace, TLenUnit& units);
std::string ResolutionText(const TSorData& trace, TLenUnit& units);
std::string PulseWidthText(const TSorData& trace, TLenUnit& units);
std::string AveragingText(const TSorData& trace, TLenUnit& units);
std::string LossThresholdText(const TSorData& trace, TLenUnit& units);
std::string ReflectanceThresholdText(const TSorData& trace, TLenUnit& units);
std::string EndThresholdText(const TSorData& trace, TLenUnit& units);
std::string EndToEndLossText(const TSorData& trace, TLenUnit& units);
std::string OrlText(const TSorData& trace, TLenUnit& units);
bool IsAveragingByTime(const TSorData& trace);

// The maker block's position value; -1 when the file does not carry it.
int32_t MakerPositionValue(const TSorData& trace);
// Averages and averaging time (0.1 s) as the model gives them; the number
// is not defined (false) for a maker block with NASF 0.
bool GetAveragesNumber(const TSorData& trace, int32_t& number);
int32_t GetAveragingTime(const TSorData& trace);

}  // namespace treport
