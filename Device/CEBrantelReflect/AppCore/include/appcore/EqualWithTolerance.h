// Whether two values differ by less than a tolerance; a NaN difference
// compares false.
#pragma once

#include <cmath>

inline bool IsEqualWithTolerance(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }
