// Decimal digits of a double for the number formats: digits d1 d2 … and a
// decimal exponent e with |value| = 0.d1d2… × 10^e.
#pragma once

#include <string>

namespace vcl::detail {

struct FloatDigits {
  std::string digits;  // no leading zero; "" for zero
  int exponent = 0;
  bool negative = false;
};

// The value to `precision` significant digits (1..17), correctly rounded,
// trailing zeros kept.
FloatDigits ToDigits(double value, int precision);
// Keeps `keep` digits (may be 0 or less), rounding half away from zero;
// a carry can add a digit in front. Trailing zeros are dropped.
void RoundDigits(FloatDigits& d, int keep);

}  // namespace vcl::detail
