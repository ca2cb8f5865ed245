// The process-wide services of opticmeter that its parts reach without the
// application object: the program folder and the registry values it starts
// from (read from the settings given).
#pragma once

#include <cstdint>
#include <string>

#include "mfc/CString.h"

class CAppConfig;
class TLenUnit;

// The folder of the program file with its trailing separator.
CString GetAppPath();
// 0..4 ("UIDistanceUnit", 0 when absent; above 4 is fatal).
int GetUIDistanceUnit(const CAppConfig& settings);
CString GetIdDll(const CAppConfig& settings);
CString GetDefaultLanguageDll(const CAppConfig& settings);
