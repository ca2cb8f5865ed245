// Format: the class library's formatting of "%d %s %f" texts.
//
// Directives: "%" [index ":"] ["-"] [width] ["." precision] type, width and
// precision may be "*" (taken from the arguments); types d, u, e, f, g, n, m
// (as n), p, s, x (upper or lower case); "%%" is a percent sign. Numbers use
// the decimal and thousands separators of the settings. An argument of the
// wrong kind or a missing one throws EConvertError.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "vcl/AnsiString.h"
#include "vcl/FormatSettings.h"
#include "vcl/UnicodeString.h"

namespace vcl {

// One argument of Format.
struct TVarRec {
  enum class Kind { Integer, Float, Text, Pointer };
  Kind kind;
  int64_t integer = 0;
  double real = 0;
  UnicodeString text;
  const void* pointer = nullptr;

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char16_t> && !std::is_same_v<T, char>,
                                      int> = 0>
  TVarRec(T v) : kind(Kind::Integer), integer(static_cast<int64_t>(v))
  {}
  TVarRec(bool v) : kind(Kind::Integer), integer(v ? 1 : 0) {}
  TVarRec(double v) : kind(Kind::Float), real(v) {}
  TVarRec(float v) : kind(Kind::Float), real(v) {}
  TVarRec(long double v) : kind(Kind::Float), real(static_cast<double>(v)) {}
  TVarRec(char16_t c) : kind(Kind::Text), text(c) {}
  TVarRec(const UnicodeString& s) : kind(Kind::Text), text(s) {}
  TVarRec(const AnsiString& s) : kind(Kind::Text), text(s.ToUnicode()) {}
  TVarRec(const char16_t* s) : kind(Kind::Text), text(s) {}
  TVarRec(const char* s) : kind(Kind::Text), text(s) {}
  TVarRec(const void* p) : kind(Kind::Pointer), pointer(p) {}
};

UnicodeString FormatArgs(const UnicodeString& format, const std::vector<TVarRec>& args,
                         const TFormatSettings& settings);

template <class... Args>
UnicodeString Format(const UnicodeString& format, const Args&... args)
{
  return FormatArgs(format, std::vector<TVarRec>{TVarRec(args)...}, FormatSettings);
}

template <class... Args>
UnicodeString Format(const UnicodeString& format, const TFormatSettings& settings, const Args&... args)
{
  return FormatArgs(format, std::vector<TVarRec>{TVarRec(args)...}, settings);
}

// C printf formatting of the arguments; a missing argument or one of the
// wrong kind throws EConvertError.
UnicodeString CFormatArgs(const char16_t* format, const std::vector<TVarRec>& args);

template <class... Args>
UnicodeString& UnicodeString::sprintf(const char16_t* format, const Args&... args)
{
  *this = CFormatArgs(format, std::vector<TVarRec>{TVarRec(args)...});
  return *this;
}

}  // namespace vcl
