/*
 * Takes the decimal digits from printf's exponent form and rounds them as text, so a carry works
 * on decimal digits.
 */
#include "FloatDigits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vcl::detail {

FloatDigits ToDigits(double value, int precision)
{
  FloatDigits d;
  d.negative = std::signbit(value);
  if (value == 0)
    return d;
  if (precision < 1)
    precision = 1;
  if (precision > 17)
    precision = 17;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9')
      d.digits += *p;
  // printf writes d.ddd, while the digits here mean 0.dddd, so the exponent is one higher.
  d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
  return d;
}

void RoundDigits(FloatDigits& d, int keep)
{
  if (keep < 0 || d.digits.empty()) {
    d.digits.clear();
    return;
  }
  if (keep < static_cast<int>(d.digits.size())) {
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && d.digits[i] == '9') {
        d.digits[i] = '0';
        --i;
      }
      if (i >= 0) {
        ++d.digits[i];
      } else {
        // All kept digits were nines: "999" with exponent 1, cut to 2, becomes "100" with exponent
        // 2, then "1".
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
}

}  // namespace vcl::detail
