#include "CsvFormatters.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>

#include "standin/filetime.h"
#include "win/timeapi.h"

namespace {

const char* const DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec",
};

// A double's bits as its whole significand m and binary exponent e:
// |value| = m x 2^e.
struct BinaryValue {
  bool negative = false;
  bool finite = true;
  uint64_t m = 0;
  int e = 0;
};

BinaryValue Decompose(double value)
{
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  BinaryValue v;
  v.negative = (bits >> 63) != 0;
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  v.finite = exponent != 0x7ff;
  v.m = exponent == 0 ? fraction : fraction | (uint64_t{1} << 52);
  v.e = (exponent == 0 ? 1 : exponent) - 1075;
  return v;
}

constexpr int FastPrecisionMax = 17;

constexpr uint64_t PowersOfTen[20] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

int DigitCount(uint64_t n)
{
  // log10(2) ~ 1233 / 4096 gives the count or one less; 0 has one digit.
  n |= 1;
  const int low = static_cast<int>(std::bit_width(n) * 1233) >> 12;
  return low + (n >= PowersOfTen[low] ? 1 : 0);
}

constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// count digits of n written backwards ending at p (n below 10^count).
inline char* WriteDigits(char* p, uint64_t n, int count)
{
  for (; count >= 2; count -= 2) {
    const uint64_t pair = n % 100;
    n /= 100;
    p -= 2;
    p[0] = DigitPairs[2 * pair];
    p[1] = DigitPairs[2 * pair + 1];
  }
  if (count == 1)
    *--p = static_cast<char>('0' + n);
  return p;
}

// whole / 10^digits and its rest; the precisions the tables print most
// divide by constants.
inline uint64_t SplitDecimals(uint64_t whole, int digits, uint64_t& decimals)
{
  uint64_t before = 0;
  switch (digits) {
  case 3:
    before = whole / 1000;
    break;
  case 5:
    before = whole / 100000;
    break;
  default:
    before = whole / PowersOfTen[digits];
    break;
  }
  decimals = whole - before * PowersOfTen[digits];
  return before;
}

// |value| x 10^precision rounded half to even, exactly, when it fits 64
// bits; false otherwise (the general formatter then prints it).
bool ScaledWhole(const BinaryValue& v, int precision, uint64_t& whole)
{
  const uint64_t scale = PowersOfTen[precision];
  using Wide = unsigned __int128;
  Wide n = 0;
  if (v.e >= 0) {
    // A whole number: below 2^63 it fits the product without rounding.
    if (v.e > 10)
      return false;
    n = (static_cast<Wide>(v.m) << v.e) * scale;
  } else {
    // m x 10^p stays below 2^110; a shift past that leaves less than half.
    const Wide x = static_cast<Wide>(v.m) * scale;
    const int shift = -v.e;
    if (shift < 111) {
      n = x >> shift;
      const Wide rest = x - (n << shift);
      const Wide half = static_cast<Wide>(1) << (shift - 1);
      if (rest > half || (rest == half && (n & 1) != 0))
        ++n;
    }
  }
  if (n > UINT64_MAX)
    return false;
  whole = static_cast<uint64_t>(n);
  return true;
}

}  // namespace

size_t FixedText(double value, int precision, char* out)
{
  const int digits = precision < 0 ? 6 : (precision > 100 ? 100 : precision);
  const BinaryValue v = Decompose(value);
  uint64_t whole = 0;
  if (!v.finite || digits > FastPrecisionMax || !ScaledWhole(v, digits, whole)) {
    // to_chars prints as "%.*lf" does in the "C" locale, whatever locale the
    // host program has set.
    const auto result = std::to_chars(out, out + FixedTextRoom, value, std::chars_format::fixed, digits);
    return static_cast<size_t>(result.ptr - out);
  }
  // The digits of whole with the point before its last `digits`, and at
  // least one digit before the point (0.00510 for 510 at 5 decimals); the
  // sign of a negative zero too, as printf keeps it.
  uint64_t decimals = 0;
  const uint64_t before = SplitDecimals(whole, digits, decimals);
  const int beforeDigits = DigitCount(before);
  char* const first = out + (v.negative ? 1 : 0);
  const size_t total =
      static_cast<size_t>(first - out) + static_cast<size_t>(beforeDigits + digits) + (digits > 0 ? 1 : 0);
  if (v.negative)
    out[0] = '-';
  char* p = WriteDigits(out + total, decimals, digits);
  if (digits > 0)
    *--p = '.';
  WriteDigits(p, before, beforeDigits);
  return total;
}

std::string TimeStampToText(uint32_t timeStamp)
{
  const uint64_t ticks = win::UnixSecondsToFileTime(timeStamp);
  FILETIME fileTime;
  fileTime.dwLowDateTime = win::FileTimeLow(ticks);
  fileTime.dwHighDateTime = win::FileTimeHigh(ticks);
  SYSTEMTIME time{};
  FileTimeToSystemTime(&fileTime, &time);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s %s %d %d %02d:%02d:%02d", DayNames[time.wDayOfWeek % 7],
                MonthNames[(time.wMonth + 11) % 12], time.wDay, time.wYear, time.wHour, time.wMinute, time.wSecond);
  return buffer;
}

std::string WavelengthToText(const std::string& text, int32_t number)
{
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2s %d nm", text.c_str(), number);
  return buffer;
}

std::string DoubleToText(double value, const std::string& suffix, int precision)
{
  char buffer[FixedTextRoom];
  std::string text(buffer, FixedText(value, precision, buffer));
  text += suffix;
  return text;
}

std::string ShortToText(int16_t value, const std::string& suffix)
{
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%hd", value);
  return buffer + suffix;
}

std::string IntToText(int32_t value, const std::string& suffix)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer + suffix;
}
