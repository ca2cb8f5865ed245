// The header table of an export: date and acquisition settings as label and
// value rows, and the distance conversion the other tables share.
#pragma once

#include <cstdint>

class CsvFile;
class TSorData;

// km from the user offset of a time in 100 ps, one way:
// (t - UO) x 299792.5 / (GI x 0.00001) x 1e-10.
double TraceDistance(const TSorData& trace, double time);

// Points of the first data group whose distance is not negative (nor NaN).
int32_t CountNonNegativePoints(const TSorData& trace);

void AddHeaderRows(CsvFile& table, const TSorData& trace);
