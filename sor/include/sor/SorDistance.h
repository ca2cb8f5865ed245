// Light in the fibre: trace times (units of 100 ps) and one-way distances in
// km at a group index n. Each variant keeps its own order of operations: the
// orders round differently, and stored fields and event tables depend on the
// last bit, so a caller picks the one its numbers were made with.
#pragma once

namespace SorDistance {

inline constexpr double LightKmPerS = 299792.5;
inline constexpr double TimeUnitS = 1e-10;
// km per time unit at group index 1 as one literal (299792.5 x 1e-10).
inline constexpr double KmPerTimeUnit = 2.99792500e-5;
// The same product as multiplied out, one bit above the literal.
inline constexpr double KmPerTimeUnitProduct = LightKmPerS * TimeUnitS;

// The same light in metres per nanosecond, as one literal.
inline constexpr double LightMPerNs = 0.2997925;

// The group index of a stored GI field (index x 100000).
constexpr double GroupIndex(double gi) { return gi * 0.00001; }

// km per time unit: c / n x 1e-10
constexpr double KmPerTime(double n) { return LightKmPerS / n * TimeUnitS; }

// c / n x t x 1e-10
constexpr double KmOfTime(double t, double n) { return LightKmPerS / n * t * TimeUnitS; }
// t x c / n x 1e-10
constexpr double KmOfTimeLightAfter(double t, double n) { return t * LightKmPerS / n * TimeUnitS; }
// t / n x 2.997925e-5
constexpr double KmOfTimeFolded(double t, double n) { return t / n * KmPerTimeUnit; }
// t / n x (c x 1e-10)
constexpr double KmOfTimeFoldedProduct(double t, double n) { return t / n * KmPerTimeUnitProduct; }

// d / (1e-10 / n x c)
constexpr double TimeOfKm(double d, double n) { return d / (TimeUnitS / n * LightKmPerS); }
// d / (1e-10 x c / n)
constexpr double TimeOfKmUnitFirst(double d, double n) { return d / (TimeUnitS * LightKmPerS / n); }
// d / (c / n x 1e-10)
constexpr double TimeOfKmLightFirst(double d, double n) { return d / (LightKmPerS / n * TimeUnitS); }

}  // namespace SorDistance
