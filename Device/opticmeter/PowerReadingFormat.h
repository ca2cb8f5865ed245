// The texts of one power reading: dBm, watts with a unit by magnitude, the
// reference level and the reading relative to it.
#pragma once

#include <utility>

#include "mfc/CString.h"

// 10^(dBm/10) mW in nW, computed in double and kept in single precision.
float DbmToNanowatts(float dBm);
// {nW / divisor, unit} of the first unit whose lower bound is not above nW;
// a negative value is fatal.
std::pair<float, CString> SelectPowerUnit(float nW);
// Four significant digits, or ">9999 " and the unit.
CString FormatWattsText(float nW);
CString FormatDbmText(double dBm);
CString FormatReferenceText(float referenceDbm);
CString FormatRelativeText(double dBm, float referenceDbm);
