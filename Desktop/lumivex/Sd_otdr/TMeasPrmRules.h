// The rules by which the measurement parameters page and its windowless
// twin fill their lists from a laser's parameter set and take the user's
// choices back: ranges up to the laser's longest, cursor steps, the
// resolutions a range allows, the usable pulses, the averaging as a count
// or as a time, the refresh intervals and the filter options.
#pragma once

#include <string>
#include <vector>

#include "TArrayParameters.h"

class TOTDR;
class TChoiceList;
class TUnitOTDR;
struct TLaserRecord;

namespace MeasPrmRules {

// Which cursor list changed.
enum TCursorChange { BothCursors = 0, L1Changed = 1, L2Changed = 2 };

// Texts of the lists.
std::string LengthText(double km);
double LengthFromText(const std::string& text);
std::string TimeText(long seconds);
double SmallUnit(double km);
std::string SamplingText(const lumivex::TArrayParameters& set, int mode);

void FillRanges(TChoiceList& list, const lumivex::TArrayParameters& set, const TLaserRecord& laser);
void FillCursors(TChoiceList& l1, TChoiceList& l2, lumivex::TArrayParameters& set, TCursorChange change);
// map receives the resolution entry of every list position.
void FillResolutions(TChoiceList& list, const lumivex::TArrayParameters& set, std::vector<int>& map);
void FillPulses(TChoiceList& list, lumivex::TArrayParameters& set, const TLaserRecord& laser);
void FillRefresh(TChoiceList& list, lumivex::TArrayParameters& set);

// The averaging of the current laser; live only on the page (flFast).
struct TAveragingLists {
  TChoiceList* Counts = nullptr;
  TChoiceList* Times = nullptr;
  bool TimeMode = true;
  bool AllowLive = false;
};
// Sweep time of one averaging step, s.
double SweepSeconds(const lumivex::TArrayParameters& set);
void FillAveraging(const TAveragingLists& lists, lumivex::TArrayParameters& set, const TUnitOTDR& unit,
                   const TOTDR* instrument);

// Range change: the new range with the cursors at its ends.
void ChangeRange(lumivex::TArrayParameters& set, int index);
int32_t BackscatterOfValue(double value);
int32_t GroupIndexOfEdit(double value);

// The filter options: high resolution when neither filter is on.
bool HighResolution(const lumivex::TArrayParameters& set);
bool HasHighResolution(const lumivex::TArrayParameters& set);
void WriteOptions(lumivex::TArrayParameters& set, bool highResolution, bool lowPower, bool lowPowerEnabled);

// The largest range not above km, the first when none.
int LargestRangeUpTo(const lumivex::TArrayParameters& set, double km);

}  // namespace MeasPrmRules
