// Reading the measurement parameter record from section "MEAS" of a
// measurement settings file, with the record's defaults and derived values,
// and the check of accumulated shot counts against its averaging step.
#pragma once

#include <cstdint>

#include "otdr_unit/TParametersMF.h"
#include "utility/TIni.h"

// Reads the keys of the record from the section, creating missing ones.
void ReadParametersSection(TParametersMF& record, TIniSection& section);
// Section "MEAS" of the ini (appended empty when absent), then read.
TIniSection* ReadParametersFromIni(TParametersMF& record, TIni& ini);
// Loads the file and reads the record whether the load worked or not;
// answers the load result (0 = loaded).
int32_t ReadParametersFromFile(TParametersMF& record, const char* fileName);
// 1 when the shot count is one of the record's read-out counts, else 0.
int32_t IsValidPointDivisor(const TParametersMF& record, int32_t shots);
