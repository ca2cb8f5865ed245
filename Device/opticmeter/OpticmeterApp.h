// The process-wide services of opticmeter that its parts reach without the
// application object: the program folder, the length unit, the registry
// values it starts from, and the engine binding.
#pragma once

#include <cstdint>
#include <string>

#include "mfc/CString.h"

class TLenUnit;

// The folder of the program file with its trailing separator.
CString GetAppPath();
// Fatal when none is set.
TLenUnit& GetLenUnit();
void SetLenUnit(TLenUnit* lenUnit);
// 0..4 ("UIDistanceUnit", 0 when absent; above 4 is fatal).
int GetUIDistanceUnit();
CString GetIdDll();
CString GetDefaultLanguageDll();
