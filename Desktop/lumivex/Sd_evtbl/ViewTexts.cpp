/*
 * Turns distances, levels and the temperature unit into display strings, drawing on shared global
 * state. UsePreferences stores a borrowed pointer, so it must be set to null or replaced before
 * that object goes away. Unit looks up the global length unit on each call and falls back to a
 * default one while that is null.
 */
#include "ViewTexts.h"

#include <cstdio>

#include "Sd_prefs/TRefPreferences.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TLenUnit.h"
#include "vcl/AnsiString.h"

namespace ViewTexts {

namespace {
const TRefPreferences* preferences = nullptr;
}

void UsePreferences(const TRefPreferences* p) { preferences = p; }
const TRefPreferences* UsedPreferences() { return preferences; }

TLenUnit& Unit()
{
  static TLenUnit fallback;
  return LenUnit != nullptr ? *LenUnit : fallback;
}

std::string Distance(double km)
{
  char text[64];
  Unit().FormatLength(text, sizeof(text), km, false);
  return text;
}

std::string DistanceWithUnit(double km) { return Distance(km) + " " + Unit().GetCurrentName(); }

int LevelPrecision()
{
  // Out-of-range precisions would print nothing useful.
  const int p = preferences != nullptr ? preferences->Precision : 3;
  // A preference of 12 gives 9 decimals, and -1 gives 0.
  return p < 0 ? 0 : (p > 9 ? 9 : p);
}

std::string Level(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", LevelPrecision(), value);
  return text;
}

std::string TemperatureUnitName()
{
  const vcl::UnicodeString name =
      StringResource != nullptr ? StringResource->GetString(2013) : vcl::UnicodeString(u"\u00B0C");
  return vcl::AnsiString(name).c_str();
}

}  // namespace ViewTexts
