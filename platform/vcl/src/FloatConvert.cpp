/*
 * Converts integers and floating point numbers to text and back. Output of a double goes through
 * FloatDigits: ToDigits gives at most 15 decimal digits, RoundDigits cuts them to what the format
 * shows, and FixedParts or ExponentForm lays them out, so rounding is done on decimal digits and
 * not on the binary value. FormatFloat adds picture formats: Sections splits the text, Analyse
 * counts the placeholders of a section and Render fills them. The parsers check the whole text by
 * hand; the Try forms answer false where the plain forms throw EConvertError. Overloads without
 * settings use the global FormatSettings.
 */
#include "vcl/FloatConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FloatDigits.h"
#include "vcl/Exception.h"
#include "vcl/Format.h"
#include "vcl/StringFunctions.h"

namespace vcl {

using detail::FloatDigits;
using detail::RoundDigits;
using detail::ToDigits;

namespace {

// Digits held by a double that the formats show.
constexpr int kDoubleDigits = 15;

// Widens byte by byte, which is right only for ASCII; the callers pass digits, signs and letters
// from number output.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Group(const std::u16string& integer, char16_t separator)
{
  std::u16string r;
  int n = static_cast<int>(integer.size());
  for (int i = 0; i < n; ++i) {
    r += integer[i];
    // A separator goes in wherever a multiple of three digits is still to come: "1234567" gets one
    // with 6 left and one with 3 left, giving "1,234,567".
    int left = n - i - 1;
    if (left > 0 && left % 3 == 0)
      r += separator;
  }
  return r;
}

std::u16string ExponentText(int e, int minDigits, bool plusSign)
{
  std::u16string r;
  if (e < 0)
    r += u'-';
  else if (plusSign)
    r += u'+';
  std::string digits = std::to_string(e < 0 ? -e : e);
  // The sign does not count towards minDigits: 5 with minDigits 3 and plusSign gives "+005".
  while (static_cast<int>(digits.size()) < minDigits)
    digits.insert(digits.begin(), '0');
  return r + Ascii(digits);
}

// Integer and fraction digits of d, the fraction padded to `decimals`.
void FixedParts(const FloatDigits& d, int decimals, std::u16string& integer, std::u16string& fraction)
{
  integer.clear();
  fraction.clear();
  const int n = static_cast<int>(d.digits.size());
  // Digits past the end of d.digits are zeros, since RoundDigits drops trailing ones: "12" with
  // exponent 4 gives "1200".
  for (int i = 0; i < d.exponent; ++i)
    integer += i < n ? d.digits[i] : u'0';
  for (int i = 0; i < decimals; ++i) {
    // Index k is negative for the zeros between the point and the first digit. For 0.005 the
    // digits are "5" and the exponent is -2, so three decimals read k = -2, -1, 0 and give "005".
    int k = d.exponent + i;
    fraction += k >= 0 && k < n ? d.digits[k] : u'0';
  }
  if (integer.empty())
    integer = u"0";
}

std::u16string NonFinite(double v)
{
  if (std::isnan(v))
    return u"NAN";
  return v < 0 ? u"-INF" : u"INF";
}

std::u16string ExponentForm(double value, int precision, int digits, const TFormatSettings& fs)
{
  FloatDigits d = ToDigits(value, kDoubleDigits);
  RoundDigits(d, std::min(precision, kDoubleDigits));
  // Zero has no digits, so its mantissa is made of zeros here. The precision must be at least 1,
  // because m[0] is read below; FloatToStrF clamps it before the call.
  std::string m = d.digits.empty() ? std::string(precision, '0') : d.digits;
  while (static_cast<int>(m.size()) < precision)
    m += '0';
  std::u16string r;
  if (d.negative && !d.digits.empty())
    r += u'-';
  r += static_cast<char16_t>(m[0]);
  if (precision > 1) {
    r += fs.DecimalSeparator;
    r += Ascii(m.substr(1));
  }
  r += u'E';
  // The digits stand for 0.d1d2…, but the mantissa shows one digit before the point, hence the 1
  // less. 1234.5 at precision 3 has digits "123" and exponent 4, and with two exponent digits
  // becomes "1.23E+03".
  r += ExponentText(d.digits.empty() ? 0 : d.exponent - 1, std::min(std::max(digits, 0), 4), true);
  return r;
}

}  // namespace

UnicodeString IntToStr(int64_t value) { return UnicodeString(Ascii(std::to_string(value))); }

UnicodeString IntToHex(int64_t value, int digits)
{
  char buf[64];
  // digits is a minimum, not a limit: a negative value is printed as its 64-bit pattern, so -1
  // gives sixteen F. The clamp keeps the padded text within buf.
  std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(digits, 0, 32), static_cast<unsigned long long>(value));
  return UnicodeString(Ascii(buf));
}

namespace {

bool ParseInt64(const UnicodeString& text, int64_t& value, int64_t lo, int64_t hi)
{
  // Characters outside ASCII turn into bytes that fail the digit tests below, so such text is
  // refused.
  std::string s = Trim(text).ToUtf8();
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-'))
    neg = s[i++] == '-';
  // Hexadecimal needs "$" or "0x" after the optional sign; a leading zero alone does not change
  // the base, so "010" is ten.
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses empty text as well as a sign or prefix with no digits after it, such as "-" or "$".
  if (i >= s.size())
    return false;
  unsigned long long acc = 0;
  for (; i < s.size(); ++i) {
    int dv;
    char c = s[i];
    if (c >= '0' && c <= '9')
      dv = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      dv = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      dv = c - 'A' + 10;
    else
      return false;
    // Tests before multiplying that acc * base + dv still fits in 64 bits; afterwards the wrapped
    // result could look like a valid small number.
    if (acc > (~0ull - dv) / base)
      return false;
    acc = acc * base + dv;
  }
  // Hexadecimal text may give the bit pattern of a negative number.
  if (base == 16 && !neg && hi == INT32_MAX && acc <= 0xFFFFFFFFull) {
    // Only the 32-bit callers pass INT32_MAX as hi, so for them "$FFFFFFFF" gives -1. With a minus
    // sign in front the digits are taken as a magnitude instead.
    value = static_cast<int32_t>(static_cast<uint32_t>(acc));
    return true;
  }
  if (neg) {
    if (acc > static_cast<unsigned long long>(hi) + 1)
      return false;
    value = -static_cast<int64_t>(acc);
  } else {
    if (acc > static_cast<unsigned long long>(hi))
      return false;
    value = static_cast<int64_t>(acc);
  }
  return value >= lo && value <= hi;
}

[[noreturn]] void BadInteger(const UnicodeString& text)
{
  throw EConvertError(Format(u"'%s' is not a valid integer value", text));
}

}  // namespace

int StrToInt(const UnicodeString& text)
{
  int64_t v;
  if (!ParseInt64(text, v, INT32_MIN, INT32_MAX))
    BadInteger(text);
  return static_cast<int>(v);
}

int64_t StrToInt64(const UnicodeString& text)
{
  int64_t v;
  if (!ParseInt64(text, v, INT64_MIN, INT64_MAX))
    BadInteger(text);
  return v;
}

int StrToIntDef(const UnicodeString& text, int defaultValue)
{
  int v;
  return TryStrToInt(text, v) ? v : defaultValue;
}

bool TryStrToInt(const UnicodeString& text, int& value)
{
  int64_t v;
  if (!ParseInt64(text, v, INT32_MIN, INT32_MAX))
    return false;
  // The caller's value is written only on success and keeps its old content otherwise.
  value = static_cast<int>(v);
  return true;
}

UnicodeString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }
UnicodeString FloatToStr(double value, const TFormatSettings& settings)
{
  return FloatToStrF(value, ffGeneral, kDoubleDigits, 0, settings);
}

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
  return FloatToStrF(value, format, precision, digits, FormatSettings);
}

UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs)
{
  if (!std::isfinite(value))
    return UnicodeString(NonFinite(value));
  precision = std::clamp(precision, 1, 18);
  // Two limits are kept apart: precision, up to 18, decides when the layout changes to an
  // exponent, while sig caps the digits shown at 15 and the places beyond are filled with zeros.
  const int sig = std::min(precision, kDoubleDigits);
  switch (format) {
  case ffExponent:
    return UnicodeString(ExponentForm(value, precision, digits, fs));
  case ffGeneral: {
    FloatDigits d = ToDigits(value, kDoubleDigits);
    RoundDigits(d, sig);
    // Also reached by negative zero, which therefore shows no sign.
    if (d.digits.empty())
      return UnicodeString(u"0");
    std::u16string r = d.negative ? u"-" : u"";
    // At precision 15, 1E14 has exponent 15 and is written out, while 1E15 has exponent 16 and
    // becomes "1E15". On the small side 0.00001 has exponent -4 and is written out, and 0.000001
    // becomes "1E-6".
    if (d.exponent > precision || d.exponent < -4) {
      r += static_cast<char16_t>(d.digits[0]);
      if (d.digits.size() > 1) {
        r += fs.DecimalSeparator;
        r += Ascii(d.digits.substr(1));
      }
      r += u'E';
      r += ExponentText(d.exponent - 1, std::clamp(digits, 0, 4), false);
      return UnicodeString(r);
    }
    std::u16string integer, fraction;
    // Asks for just the decimals that the digits reach: 12.5 is "125" with exponent 2, so one
    // decimal; 1200 needs none and gets no separator.
    FixedParts(d, std::max(0, static_cast<int>(d.digits.size()) - d.exponent), integer, fraction);
    r += integer;
    if (!fraction.empty())
      r += fs.DecimalSeparator + fraction;
    return UnicodeString(r);
  }
  case ffFixed:
  case ffNumber: {
    FloatDigits d = ToDigits(value, kDoubleDigits);
    // More integer digits than the precision allows cannot be shown in fixed form, so the number
    // falls back to the exponent form.
    if (!d.digits.empty() && d.exponent > precision)
      return UnicodeString(ExponentForm(value, precision, digits, fs));
    digits = std::clamp(digits, 0, 18);
    // The number of digits to keep counts from the first significant one. 1.005 with two decimals
    // has exponent 1, keeps 3 of "1005…" and gives "1.01"; 0.004 has exponent -2, keeps 0 and is
    // left without digits.
    RoundDigits(d, std::min(d.exponent + digits, sig));
    std::u16string integer, fraction;
    FixedParts(d, digits, integer, fraction);
    // The sign is decided after rounding, so -0.004 with two decimals gives "0.00" and not
    // "-0.00".
    std::u16string r = d.negative && !d.digits.empty() ? u"-" : u"";
    r += format == ffNumber ? Group(integer, fs.ThousandSeparator) : integer;
    if (digits > 0)
      r += fs.DecimalSeparator + fraction;
    return UnicodeString(r);
  }
  }
  return UnicodeString();
}

namespace {

// One section of a picture format, analysed.
struct Picture {
  // The section as written, quotes included; Render walks it again.
  std::u16string text;
  int integerPlaces = 0;   // '0' and '#' before the point
  int minInteger = 0;      // from the first '0' before the point
  int fractionPlaces = 0;  // '0' and '#' after the point
  int minFraction = 0;     // up to the last '0' after the point
  bool thousands = false;
  // Set by an E or e with a sign after it; such a section scales the number to its integer places.
  bool scientific = false;
  bool hasPlaceholder = false;
};

bool IsExponentAt(const std::u16string& s, size_t i)
{
  // An E without a sign after it is ordinary text.
  return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-');
}

Picture Analyse(const std::u16string& section)
{
  Picture p;
  p.text = section;
  bool afterPoint = false;
  int firstZero = -1;
  int lastZeroAfter = 0;
  for (size_t i = 0; i < section.size(); ++i) {
    char16_t c = section[i];
    if (c == u'\'' || c == u'"') {
      size_t close = section.find(c, i + 1);
      // A quote without a partner makes the rest of the section literal.
      i = close == std::u16string::npos ? section.size() : close;
      continue;
    }
    if (IsExponentAt(section, i)) {
      p.scientific = true;
      // The zeros after the exponent sign give the width of the exponent and must not count as
      // places of the number; Render reads them itself.
      break;
    }
    if (c == u'0' || c == u'#') {
      p.hasPlaceholder = true;
      if (afterPoint) {
        ++p.fractionPlaces;
        if (c == u'0')
          lastZeroAfter = p.fractionPlaces;
      } else {
        if (c == u'0' && firstZero < 0)
          firstZero = p.integerPlaces;
        ++p.integerPlaces;
      }
    } else if (c == u'.' && !afterPoint) {
      afterPoint = true;
    } else if (c == u',' && !afterPoint) {
      p.thousands = true;
    }
  }
  // Every place from the first '0' on is filled, even those written as '#'. "#,##0.0#" has 4
  // integer places with the first zero at index 3, so minInteger is 1; fractionPlaces is 2 and
  // minFraction 1.
  p.minInteger = firstZero < 0 ? 0 : p.integerPlaces - firstZero;
  p.minFraction = lastZeroAfter;
  return p;
}

std::vector<std::u16string> Sections(const std::u16string& format)
{
  // Starts with one section, so sections[0] exists even when the format has no semicolon.
  std::vector<std::u16string> out(1);
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c == u'\'' || c == u'"') {
      size_t close = format.find(c, i + 1);
      size_t end = close == std::u16string::npos ? format.size() : close + 1;
      // Quoted text is copied with its quotes, so that a semicolon inside does not split and the
      // later passes still see it as literal.
      out.back() += format.substr(i, end - i);
      i = end - 1;
    } else if (c == u';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// The picture filled with the number: the whole integer part at the first
// integer placeholder, fraction digits one per placeholder, literals as they
// stand.
std::u16string Render(const Picture& p, const std::u16string& integer, const std::u16string& fraction, int exponent,
                      bool minus, const TFormatSettings& fs)
{
  std::u16string r;
  const std::u16string& s = p.text;
  bool afterPoint = false, integerDone = false, signDone = !minus;
  size_t fractionIndex = 0;
  // Writes the pending sign and the whole integer part once; later calls add nothing. The sign
  // stands directly before the number, so literals in front of it stay in front: "$0" with -5
  // gives "$-5".
  auto number = [&] {
    if (!signDone) {
      r += u'-';
      signDone = true;
    }
    if (!integerDone) {
      r += integer;
      integerDone = true;
    }
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c == u'\'' || c == u'"') {
      size_t close = s.find(c, i + 1);
      size_t end = close == std::u16string::npos ? s.size() : close;
      r += s.substr(i + 1, end - i - 1);
      i = end;
      continue;
    }
    if (p.scientific && IsExponentAt(s, i)) {
      number();
      size_t j = i + 2;
      int zeros = 0;
      while (j < s.size() && s[j] == u'0') {
        ++zeros;
        ++j;
      }
      // The letter keeps its case, the zeros after the sign set the least number of exponent
      // digits, and a plus in the picture shows the sign of positive exponents too.
      r += s[i];
      r += ExponentText(exponent, zeros, s[i + 1] == u'+');
      i = j - 1;
      continue;
    }
    if (c == u'0' || c == u'#') {
      if (!afterPoint)
        number();
      else if (fractionIndex < fraction.size())
        r += fraction[fractionIndex++];
    } else if (c == u'.' && !afterPoint) {
      number();
      afterPoint = true;
      // With no fraction digits left the separator goes too: "0.##" shows 5 as "5".
      if (!fraction.empty())
        r += fs.DecimalSeparator;
    } else if (c == u',' && !afterPoint) {
      // grouping is done on the integer part
    } else {
      r += c;
    }
  }
  if (p.hasPlaceholder)
    number();
  return r;
}

}  // namespace

UnicodeString FormatFloat(const UnicodeString& format, double value)
{
  return FormatFloat(format, value, FormatSettings);
}

UnicodeString FormatFloat(const UnicodeString& format, double value, const TFormatSettings& fs)
{
  if (!std::isfinite(value))
    return UnicodeString(NonFinite(value));
  if (format.IsEmpty())
    return FloatToStr(value, fs);
  std::vector<std::u16string> sections = Sections(format.u16());

  // The number rounded as the first section shows it decides which section
  // applies (a value shown as zero takes the zero section).
  auto prepare = [&](const Picture& p, std::u16string& integer, std::u16string& fraction, int& exponent) {
    FloatDigits d = ToDigits(value, kDoubleDigits);
    exponent = 0;
    if (p.scientific) {
      // The exponent is chosen so that the integer places are filled. 12345 in "0.00E+00" rounds
      // to "123" with exponent 5; one integer place leaves exponent 4, giving "1.23E+04".
      int intPlaces = std::max(1, p.integerPlaces);
      int sig = std::min(intPlaces + p.fractionPlaces, kDoubleDigits);
      d = ToDigits(value, sig);
      RoundDigits(d, sig);
      if (!d.digits.empty()) {
        exponent = d.exponent - intPlaces;
        d.exponent = intPlaces;
      }
    } else {
      RoundDigits(d, d.exponent + p.fractionPlaces);
    }
    FixedParts(d, p.fractionPlaces, integer, fraction);
    while (static_cast<int>(fraction.size()) > p.minFraction && !fraction.empty() && fraction.back() == u'0')
      fraction.pop_back();
    // A lone zero is dropped so that "#.##" shows 0.5 as ".5"; the loop below puts back the zeros
    // that the picture demands.
    if (integer == u"0")
      integer.clear();
    while (static_cast<int>(integer.size()) < p.minInteger)
      integer.insert(integer.begin(), u'0');
    // Grouping comes after the padding, so that filled zeros are grouped as well: "0,000" shows 5
    // as "0,005".
    if (p.thousands)
      integer = Group(integer, fs.ThousandSeparator);
    return !d.digits.empty();
  };

  Picture first = Analyse(sections[0]);
  std::u16string integer, fraction;
  int exponent = 0;
  bool nonZero = prepare(first, integer, fraction, exponent);
  size_t which = 0;
  // A missing or empty section falls back to the first. -0.04 in "0.0;(0.0);'none'" rounds to zero
  // in the first section and so takes the third, not the negative one.
  if (!nonZero && sections.size() > 2 && !sections[2].empty())
    which = 2;
  else if (nonZero && value < 0 && sections.size() > 1 && !sections[1].empty())
    which = 1;
  if (which == 0)
    return UnicodeString(Render(first, integer, fraction, exponent, nonZero && value < 0, fs));
  Picture p = Analyse(sections[which]);
  // The chosen section has its own places, so the number is rounded again for it.
  prepare(p, integer, fraction, exponent);
  // No minus is added: a separate negative section shows the sign in its own way, such as with
  // brackets.
  return UnicodeString(Render(p, integer, fraction, exponent, false, fs));
}

bool TryStrToFloat(const UnicodeString& text, double& value, const TFormatSettings& fs)
{
  const std::u16string& s = text.u16();
  size_t i = 0, n = s.size();
  while (i < n && s[i] <= u' ')
    ++i;
  while (n > i && s[n - 1] <= u' ')
    --n;
  // Gathers the number in the form from_chars reads, with '.' for the separator of the settings
  // and 'e' for either case of the letter. Thousand separators are not accepted.
  std::string c;
  if (i < n && (s[i] == u'+' || s[i] == u'-'))
    c += static_cast<char>(s[i++]);
  int mantissaDigits = 0;
  while (i < n && s[i] >= u'0' && s[i] <= u'9') {
    c += static_cast<char>(s[i++]);
    ++mantissaDigits;
  }
  if (i < n && s[i] == fs.DecimalSeparator) {
    c += '.';
    ++i;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
      c += static_cast<char>(s[i++]);
      ++mantissaDigits;
    }
  }
  // Digits on one side of the separator are enough, so ".5" and "5." pass, but a separator alone
  // does not.
  if (mantissaDigits == 0)
    return false;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    c += 'e';
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
      c += static_cast<char>(s[i++]);
    int expDigits = 0;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
      c += static_cast<char>(s[i++]);
      ++expDigits;
    }
    if (expDigits == 0)
      return false;
  }
  // Anything left over, such as a unit or a second separator, makes the whole text invalid.
  if (i != n)
    return false;
  // from_chars: independent of the host's C locale; it takes no '+'.
  const char* b = c.data();
  if (*b == '+')
    ++b;
  double v = 0;
  auto [end, ec] = std::from_chars(b, c.data() + c.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Underflow gives zero; overflow is not a value.
    if (c.find("e-") == std::string::npos)
      return false;
    v = 0;
  } else if (ec != std::errc() || end != c.data() + c.size()) {
    return false;
  }
  value = v;
  return true;
}

bool TryStrToFloat(const UnicodeString& text, double& value) { return TryStrToFloat(text, value, FormatSettings); }

double StrToFloat(const UnicodeString& text) { return StrToFloat(text, FormatSettings); }

double StrToFloat(const UnicodeString& text, const TFormatSettings& settings)
{
  double v;
  if (!TryStrToFloat(text, v, settings))
    throw EConvertError(Format(u"'%s' is not a valid floating point value", text));
  return v;
}

double StrToFloatDef(const UnicodeString& text, double defaultValue)
{
  return StrToFloatDef(text, defaultValue, FormatSettings);
}

double StrToFloatDef(const UnicodeString& text, double defaultValue, const TFormatSettings& settings)
{
  // v is read only when the parse succeeded, so it needs no start value.
  double v;
  return TryStrToFloat(text, v, settings) ? v : defaultValue;
}

}  // namespace vcl
