// Numbers to text and back.
//
// Digits come from the value rounded to 15 significant digits (the precision
// a double holds), then rounded half away from zero to the places a format
// asks for, so 2.675 shows as "2.68" with two decimals and 0.1 as "0.1".
#pragma once

#include <cstdint>

#include "vcl/FormatSettings.h"
#include "vcl/UnicodeString.h"

namespace vcl {

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

UnicodeString IntToStr(int64_t value);
UnicodeString IntToHex(int64_t value, int digits);
// Decimal, with an optional sign; "$" or "0x" in front for hexadecimal.
// Bad text throws EConvertError "'x' is not a valid integer value".
int StrToInt(const UnicodeString& text);
int64_t StrToInt64(const UnicodeString& text);
int StrToIntDef(const UnicodeString& text, int defaultValue);
bool TryStrToInt(const UnicodeString& text, int& value);

// ffGeneral with 15 digits.
UnicodeString FloatToStr(double value);
UnicodeString FloatToStr(double value, const TFormatSettings& settings);
// ffGeneral: fixed notation unless the integer part has more than Precision
//   digits or the value is below 0.00001, trailing zeros removed; else
//   "d.dddE+x" with at least Digits exponent digits.
// ffExponent: "-d.ddddE+xx", Precision digits in all, Digits (0..4) minimum
//   exponent digits.
// ffFixed: Digits decimals; ffNumber also groups the thousands. Both switch
//   to the ffExponent form when the integer part has more than Precision
//   digits.
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
UnicodeString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& settings);
// Picture formats: "0" a digit always shown, "#" a digit when significant,
// "." the decimal separator, "," anywhere before it: group the thousands,
// "E+" "E-" "e+" "e-" with zeros: scientific, '...' and "..." literal text,
// ";" separates the sections for positive, negative and zero values.
UnicodeString FormatFloat(const UnicodeString& format, double value);
UnicodeString FormatFloat(const UnicodeString& format, double value, const TFormatSettings& settings);

// Text with optional blanks around, a sign, digits with the settings'
// decimal separator (no other), an optional exponent. Bad text throws
// EConvertError "'x' is not a valid floating point value".
double StrToFloat(const UnicodeString& text);
double StrToFloat(const UnicodeString& text, const TFormatSettings& settings);
bool TryStrToFloat(const UnicodeString& text, double& value);
bool TryStrToFloat(const UnicodeString& text, double& value, const TFormatSettings& settings);
double StrToFloatDef(const UnicodeString& text, double defaultValue);
double StrToFloatDef(const UnicodeString& text, double defaultValue, const TFormatSettings& settings);

}  // namespace vcl
