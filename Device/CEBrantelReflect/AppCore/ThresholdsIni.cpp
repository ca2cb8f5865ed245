/*
 * Builds the path of the thresholds ini file and gets or sets single keys in a TIni supplied by
 * the caller.
 */
#include "appcore/ThresholdsIni.h"

#include <cerrno>
#include <cstdlib>

#include "appcore/MeasurementModuleBinding.h"
#include "utility/TIni.h"

std::string ThresholdsIniPath()
{
  // Without a bound module the path stays relative: etc/ThresH.ini.
  const std::string base = ModuleDll != nullptr ? ModuleDll->GetBaseFolder() : std::string();
  return base + "etc/ThresH.ini";
}

int32_t ReadConQualityInt(TIni& ini, const char* key, int32_t defaultValue)
{
  const char* text = ini.AddSection("ConQuality")->GetString(key, nullptr);
  if (text == nullptr)
    return defaultValue;
  char* end = nullptr;
  // strtol leaves errno alone on success, so an old ERANGE must be cleared first.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Text after the digits is ignored: "12abc" gives 12, while "abc" and "3000000000" give the
  // default.
  if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    return defaultValue;
  return static_cast<int32_t>(value);
}

double ReadPowerDouble(TIni& ini, const char* key, double defaultValue)
{
  return ini.AddSection("Power")->GetDouble(key, defaultValue);
}

void WritePowerThreshold(TIni& ini, double value) { ini.AddSection("Power")->SetDouble("THP", value); }

void WriteMinPin(TIni& ini, const char* section, int32_t value) { ini.AddSection(section)->SetInt("MinPin", value); }
