/*
 * Two formatters over the same list of typed arguments: FormatArgs reads Delphi style directives
 * and CFormatArgs those of C's printf. Both copy plain text, turn "%%" into a percent sign and
 * take arguments in order, checking the kind of each against its directive. FormatArgs leaves
 * numbers to the routines of FloatConvert, while CFormatArgs rebuilds a narrow format for
 * snprintf. Errors in either end in Invalid, which throws EConvertError; surplus arguments are
 * ignored.
 */
#include "vcl/Format.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "vcl/Exception.h"
#include "vcl/FloatConvert.h"

namespace vcl {

namespace {

[[noreturn]] void Invalid(const UnicodeString& format)
{
  // Built by hand: Format itself would recurse here.
  throw EConvertError(UnicodeString(u"Format '") + format + u"' invalid or incompatible with argument");
}

std::u16string Ascii(const char* s)
{
  std::u16string r;
  while (*s)
    r += static_cast<char16_t>(*s++);
  return r;
}

}  // namespace

UnicodeString FormatArgs(const UnicodeString& format, const std::vector<TVarRec>& args, const TFormatSettings& fs)
{
  const std::u16string& f = format.u16();
  std::u16string out;
  size_t next = 0;
  // Throws when the arguments run out, so the reference returned is valid.
  auto take = [&](size_t index) -> const TVarRec& {
    if (index >= args.size())
      Invalid(format);
    return args[index];
  };
  // Reads a width or precision, from the text or, for '*', from the next argument. That argument
  // comes before the value to be shown, so the order of calls matters. Without digits the answer
  // is -1.
  auto number = [&](size_t& i) -> int {
    if (i < f.size() && f[i] == u'*') {
      ++i;
      const TVarRec& a = take(next++);
      if (a.kind != TVarRec::Kind::Integer)
        Invalid(format);
      return static_cast<int>(a.integer);
    }
    int v = -1;
    while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
      v = (v < 0 ? 0 : v * 10) + (f[i] - u'0');
      ++i;
    }
    return v;
  };

  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') {
      out += f[i];
      continue;
    }
    ++i;
    if (i >= f.size())
      Invalid(format);
    if (f[i] == u'%') {
      out += u'%';
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    size_t save = i;
    // Digits here may be an index or already the width; only a colon after them tells. Without one
    // the position goes back to save and number reads them again.
    int first = -1;
    while (i < f.size() && f[i] >= u'0' && f[i] <= u'9')
      first = (first < 0 ? 0 : first * 10) + (f[i++] - u'0');
    if (i < f.size() && f[i] == u':' && first >= 0) {
      // The index also moves the running position: "%1:s %s" shows arguments 1 and 2.
      next = static_cast<size_t>(first);
      ++i;
    } else {
      i = save;
    }
    bool left = false;
    if (i < f.size() && f[i] == u'-') {
      left = true;
      ++i;
    }
    int width = number(i);
    int precision = -1;
    if (i < f.size() && f[i] == u'.') {
      ++i;
      precision = number(i);
      // A point with no digits means precision 0, not the default; a negative value given through
      // '*' ends up the same.
      if (precision < 0)
        precision = 0;
    }
    if (i >= f.size())
      Invalid(format);
    char16_t type = f[i];
    // The case of the type letter makes no difference, so "%X" and "%x" both give capital digits.
    if (type >= u'A' && type <= u'Z')
      type = type - u'A' + u'a';
    const TVarRec& a = take(next++);
    std::u16string text;
    switch (type) {
    case u'd':
    case u'u': {
      if (a.kind != TVarRec::Kind::Integer)
        Invalid(format);
      int64_t v = a.integer;
      if (type == u'u')
        v = static_cast<int64_t>(static_cast<uint32_t>(v));
      bool neg = v < 0;
      std::u16string digits = IntToStr(neg ? -v : v).u16();
      if (neg && v == INT64_MIN)
        digits = IntToStr(v).u16().substr(1);
      // Zeros go in before the sign is added, so "%.3d" shows -5 as "-005".
      while (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(digits.begin(), u'0');
      text = (neg ? u"-" : u"") + digits;
      break;
    }
    case u'x': {
      if (a.kind != TVarRec::Kind::Integer)
        Invalid(format);
      // Values that fit 32 bits, signed or unsigned, are shown as 32 bits: -1 gives FFFFFFFF and
      // not sixteen F. Larger ones keep all 64.
      uint64_t v = a.integer >= INT32_MIN && a.integer <= UINT32_MAX ? static_cast<uint32_t>(a.integer)
                                                                     : static_cast<uint64_t>(a.integer);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(precision, 0, 32), static_cast<unsigned long long>(v));
      text = Ascii(buf);
      break;
    }
    case u'e':
    case u'f':
    case u'g':
    case u'n': {
      double v;
      if (a.kind == TVarRec::Kind::Float)
        v = a.real;
      else
        Invalid(format);
      // For e and g the precision counts significant digits, 15 by default. For f and n it counts
      // decimals, 2 by default, and the fixed 18 lets long integer parts be written out before the
      // exponent form takes over.
      if (type == u'e')
        text = FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, fs).u16();
      else if (type == u'f')
        text = FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : precision, fs).u16();
      else if (type == u'n')
        text = FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : precision, fs).u16();
      else
        text = FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 3, fs).u16();
      break;
    }
    case u's': {
      if (a.kind != TVarRec::Kind::Text)
        Invalid(format);
      text = a.text.u16();
      if (precision >= 0 && static_cast<int>(text.size()) > precision)
        text.resize(precision);
      break;
    }
    case u'p': {
      if (a.kind != TVarRec::Kind::Pointer)
        Invalid(format);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%016llX",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(a.pointer)));
      text = Ascii(buf);
      break;
    }
    default:
      Invalid(format);
    }
    // Width only pads and does not cut. A missing width is -1 and adds nothing.
    if (width > static_cast<int>(text.size())) {
      std::u16string pad(width - text.size(), u' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return UnicodeString(std::move(out));
}

}  // namespace vcl

namespace vcl {

UnicodeString CFormatArgs(const char16_t* format, const std::vector<TVarRec>& args)
{
  // A null format counts as an empty one.
  const std::u16string f = format ? format : u"";
  std::u16string out;
  size_t next = 0;
  auto fail = [&]() -> void { Invalid(UnicodeString(f)); };
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != u'%') {
      out += f[i];
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    // One directive, rebuilt as a narrow C format without length letters.
    std::string spec = "%";
    size_t j = i + 1;
    // Flags, width and precision are copied as written. A '*' is not among them; it is taken for
    // the conversion letter below and refused.
    while (j < f.size() && std::u16string_view(u"-+ #0").find(f[j]) != std::u16string_view::npos)
      spec += static_cast<char>(f[j++]);
    while (j < f.size() && f[j] >= u'0' && f[j] <= u'9')
      spec += static_cast<char>(f[j++]);
    if (j < f.size() && f[j] == u'.') {
      spec += '.';
      ++j;
      while (j < f.size() && f[j] >= u'0' && f[j] <= u'9')
        spec += static_cast<char>(f[j++]);
    }
    // The length letters are dropped because the argument list knows the real type; integers get
    // "ll" below to match the long long that is passed.
    while (j < f.size() && std::u16string_view(u"hlLqjzt").find(f[j]) != std::u16string_view::npos)
      ++j;
    if (j >= f.size())
      fail();
    const char16_t conv = f[j];
    if (next >= args.size())
      fail();
    const TVarRec& a = args[next++];
    char buf[512];
    buf[0] = 0;
    switch (conv) {
    case u'd':
    case u'i':
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      if (a.kind != TVarRec::Kind::Integer)
        fail();
      spec += "ll";
      spec += static_cast<char>(conv);
      std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long long>(a.integer));
      out += Ascii(buf);
      break;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G': {
      // Integers are accepted too and converted to double, where FormatArgs would refuse them.
      if (a.kind != TVarRec::Kind::Float && a.kind != TVarRec::Kind::Integer)
        fail();
      spec += static_cast<char>(conv);
      double v = a.kind == TVarRec::Kind::Float ? a.real : static_cast<double>(a.integer);
      std::snprintf(buf, sizeof buf, spec.c_str(), v);
      // The host's C locale may use another decimal character.
      std::u16string t = Ascii(buf);
      char point = *std::localeconv()->decimal_point;
      if (point != '.')
        for (char16_t& c : t)
          if (c == static_cast<char16_t>(static_cast<unsigned char>(point)))
            c = u'.';
      out += t;
      break;
    }
    case u'c':
      // An integer is taken as one UTF-16 unit, a text gives its first character, and an empty
      // text is an error.
      if (a.kind == TVarRec::Kind::Integer)
        out += static_cast<char16_t>(a.integer);
      else if (a.kind == TVarRec::Kind::Text && !a.text.IsEmpty())
        out += a.text[1];
      else
        fail();
      break;
    case u's': {
      if (a.kind != TVarRec::Kind::Text)
        fail();
      // Width and precision in characters, as for the wide functions.
      std::u16string t = a.text.u16();
      bool left = spec.find('-') != std::string::npos;
      size_t dot = spec.find('.');
      int width = 0;
      // Reads the width back from the rebuilt directive. "%-10.3s" gives left, width 10 and
      // precision 3: the text is cut to 3 characters, then padded to 10. A '0' flag adds nothing
      // to the width.
      for (size_t k = 1; k < spec.size() && k < dot; ++k)
        if (spec[k] >= '0' && spec[k] <= '9')
          width = width * 10 + (spec[k] - '0');
      if (dot != std::string::npos) {
        // With no digits after the point atoi gives 0, so "%.s" shows nothing.
        size_t precision = static_cast<size_t>(std::atoi(spec.c_str() + dot + 1));
        if (t.size() > precision)
          t.resize(precision);
      }
      if (static_cast<int>(t.size()) < width) {
        std::u16string pad(width - t.size(), u' ');
        t = left ? t + pad : pad + t;
      }
      out += t;
      break;
    }
    default:
      fail();
    }
    // j stands on the conversion letter, and the loop's increment steps past it.
    i = j;
  }
  return UnicodeString(std::move(out));
}

}  // namespace vcl
