// Typed readers and writers of the thresholds file etc/ThresH.ini, each
// over one fixed section of a loaded ini (created in memory when missing).
#pragma once

#include <cstdint>
#include <string>

class TIni;

// The file beside the engine: its base folder + "etc/ThresH.ini".
std::string ThresholdsIniPath();

// "ConQuality": the leading decimal integer after blanks, else the default.
int32_t ReadConQualityInt(TIni& ini, const char* key, int32_t defaultValue);
// "Power": the value as a double, else the default.
double ReadPowerDouble(TIni& ini, const char* key, double defaultValue);
// "Power", "THP".
void WritePowerThreshold(TIni& ini, double value);
void WriteMinPin(TIni& ini, const char* section, int32_t value);
