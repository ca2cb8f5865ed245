// Distance and level texts of the trace views: distances in the display
// unit, levels with the level precision of the preferences.
#pragma once

#include <string>

class TLenUnit;
class TRefPreferences;

namespace ViewTexts {

TLenUnit& Unit();
// The number only, in the display unit.
std::string Distance(double km);
// With a blank and the unit name.
std::string DistanceWithUnit(double km);
// value with the level precision (the Precision preference, 3 without one).
std::string Level(double value);
int LevelPrecision();
// The preferences the level precision is read from (the main window's
// while it exists); null for none.
void UsePreferences(const TRefPreferences* preferences);
const TRefPreferences* UsedPreferences();
// The temperature unit's caption (the ANSI code page's degree sign).
std::string TemperatureUnitName();

}  // namespace ViewTexts
