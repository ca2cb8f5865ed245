/*
 * Keeps a set of analysis thresholds and exchanges them with a section of an ini file. The
 * constructor settles the file name and the defaults, and ReadWrite hands the object, file name,
 * section and mode to the shared threshold routine. Reading and writing go through one key table,
 * so both directions use the same names.
 */
#include "analysis/TTH.h"

#include <cmath>
#include <string>

#include "analysis/ThresholdFile.h"
#include "utility/CLocaleText.h"

namespace {

// The double fields that the file holds, in the order they are written.
struct DoubleKey {
  const char* key;
  double TTH::*field;
};
// A field missing from this table, such as SpareLevel or FixedThresholds, is neither read nor
// written by the key loops. MinPin is an integer and is handled separately.
const DoubleKey kDoubleKeys[] = {
    {"THLoss", &TTH::THLoss}, {"THRef", &TTH::THRef}, {"THEnd", &TTH::THEnd}, {"THEndPON", &TTH::THEndPON},
    {"Event", &TTH::Event},   {"dBkm", &TTH::dBkm},   {"polar", &TTH::polar}, {"RefSat", &TTH::RefSat},
};

const char kDefaultFileName[] = "ThresH.ini";

}  // namespace

TTH::TTH(const char* fileName) : fileName_(fileName == nullptr ? kDefaultFileName : fileName) { SetDefaults(); }

void TTH::SetFileName(const char* fileName) { fileName_ = fileName == nullptr ? kDefaultFileName : fileName; }

void TTH::SetDefaults()
{
  THLoss = 0.2;
  THRef = -60;
  THEnd = 20;
  THEndPON = 30;
  SpareLevel = -40;
  Event = 0.02;
  dBkm = 0.25;
  SpareStep = 0.05;
  polar = 0.1;
  RefSat = -0.2;
  MinSpacing = 0.0;
  SpareCount = 100;
  MinPin = 10;
  MaxWindow = 100;
  LevelOffset = -1.0;
  FixedThresholds = 0;
  SkipDetector = 0;
}

// Changes five fields only; the rest keep what they held, so call SetDefaults first when a known
// state is needed.
void TTH::SetFreshMeasurement()
{
  THLoss = 0.05;
  THRef = -65.0;
  THEnd = 20.0;
  dBkm = 0.3;
  FixedThresholds = 1;
}

void TTH::ReadKeys(TIniSection& section)
{
  // The value already held is passed as the fallback for each key.
  for (const auto& k : kDoubleKeys)
    this->*k.field = section.GetDouble(k.key, this->*k.field);
  MinPin = section.GetInt("MinPin", MinPin);
}

void TTH::WriteKeys(TIniSection& section) const
{
  for (const auto& k : kDoubleKeys)
    section.SetDouble(k.key, this->*k.field);
  section.SetInt("MinPin", MinPin);
}

int TTH::ReadWrite(const char* sectionName, char mode)
{
  return analysis::ReadWriteThresholds(*this, fileName_.c_str(), sectionName, mode);
}

int TTH::SectionExists(const char* sectionName) const
{
  // The file is loaded anew on each call, and a failed load gives 0 just as an absent section
  // does.
  TIni ini(fileName_.c_str());
  return ini.Load() == 0 && ini.FindSection(sectionName) != nullptr ? 1 : 0;
}

// Changes the caller's line as well as the section: 1.2345 comes back as 1.234. A negative index
// writes the bare key "Ev", and Second stands before First in the text.
void TTH::WriteEventLine(TEventLine& line, TIniSection& section, int32_t index)
{
  TString key("Ev");
  if (index >= 0)
    key += TString(index);
  // Both values cut to three decimals towards zero.
  line.First = std::trunc(line.First * 1000) * 0.001;
  line.Second = std::trunc(line.Second * 1000) * 0.001;
  const std::string value = devutil::FormatC("%c %6.3lf(%.3lf)", line.Kind, line.Second, line.First);
  section.SetKey(key.c_str(), value.c_str());
}
