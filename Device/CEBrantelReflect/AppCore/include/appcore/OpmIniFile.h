// opm.ini is written beside itself and then renamed over the old file, so a
// power cut while saving never leaves the factory calibration half written.
#pragma once

#include <string>

#include "mfc/CString.h"

class TIni;

// 0 on success, as TIni::Save; the ini keeps its own file name.
int SaveIniReplacing(TIni& ini, const std::string& path);

// The narrow (code page 1251, else the system's) form of a wide text.
std::string NarrowText(const CString& text);
