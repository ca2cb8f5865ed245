// Texts of distances and numbers in the display length unit, as the trace
// view's panels show them.
#pragma once

#include <afxwin.h>

class TLenUnit;

// The distance without the unit's name, however long the unit makes it.
CString FormatDistanceText(TLenUnit& lenUnit, double km);
// The distance, one blank and the unit's name.
CString FormatDistanceWithUnit(TLenUnit& lenUnit, double km);
// "%.*lf" with that many decimals.
CString FormatDecimals(double value, int decimals);
