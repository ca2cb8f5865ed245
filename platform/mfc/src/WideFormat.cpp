/*
 * Expands a printf-style UTF-16 format by parsing each conversion into a Spec and dispatching on
 * its letter to an appender. Numbers go through the host's snprintf with a rebuilt narrow
 * specification, while text and pointers are padded here. The appenders share one va_list by
 * reference, so each must take exactly the argument its conversion describes, or later ones are
 * misread. Results are added to the end of out.
 */
#include "WideFormat.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "standin/text.h"
#include "win/codepage.h"

namespace mfc::detail {
namespace {

enum class Size { Default, Char, Short, Int32, Int64, LongDouble };

// A width or precision of -1 means not given, which differs from an explicit 0: "%.0f" drops the
// decimals, "%f" does not.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = -1;
  int precision = -1;
  Size size = Size::Default;
  bool wideText = false;    // 'l' / 'w' on s and c
  bool narrowText = false;  // 'h' on s and c
  char conv = 0;
};

std::u16string AnsiToWide(const char* text, int length)
{
  if (length <= 0)
    return {};
  return win::MultiByteToWide(CP_ACP, {text, static_cast<size_t>(length)});
}

void Pad(std::u16string& out, const Spec& s, std::u16string_view body, char16_t fill = u' ')
{
  // Width is a minimum, so a longer body is never cut. Width 5 with "ab" adds three fill
  // characters. The callers here leave fill at a space, so "%05s" is padded with spaces too.
  size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
  size_t pad = body.size() < width ? width - body.size() : 0;
  if (s.left) {
    out.append(body);
    out.append(pad, u' ');
  } else {
    out.append(pad, fill);
    out.append(body);
  }
}

// The narrow printf spec of a numeric conversion, with a host length modifier.
std::string NarrowSpec(const Spec& s, const char* length, char conv)
{
  // The format's own length modifier is replaced by the host's: "%+8.3I64d" becomes "%+8.3lld".
  std::string f = "%";
  if (s.left)
    f += '-';
  if (s.plus)
    f += '+';
  if (s.space)
    f += ' ';
  if (s.alt)
    f += '#';
  if (s.zero)
    f += '0';
  if (s.width >= 0)
    f += std::to_string(s.width);
  if (s.precision >= 0)
    f += "." + std::to_string(s.precision);
  f += length;
  f += conv;
  return f;
}

template <typename T>
void AppendNumber(std::u16string& out, const std::string& spec, T value)
{
  char buffer[512];
  int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
  if (n < 0)
    return;
  // snprintf returns the full length without the terminator, so 511 characters still fit the
  // buffer and 512 do not.
  if (static_cast<size_t>(n) < sizeof buffer) {
    out.append(buffer, buffer + n);
    return;
  }
  // The extra character holds the terminator, which is not appended. The value was passed in by
  // value, so formatting it twice takes no second argument.
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.begin(), big.begin() + n);
}

void AppendInteger(std::u16string& out, const Spec& s, va_list& args)
{
  bool isSigned = s.conv == 'd' || s.conv == 'i';
  if (s.size == Size::Int64) {
    std::string spec = NarrowSpec(s, "ll", s.conv);
    if (isSigned)
      AppendNumber(out, spec, static_cast<long long>(va_arg(args, int64_t)));
    else
      AppendNumber(out, spec, static_cast<unsigned long long>(va_arg(args, uint64_t)));
    return;
  }
  // Smaller integers arrive promoted to int, and 'l' also means 32 bits here, so one int is read
  // for each size but Int64.
  int raw = va_arg(args, int);
  std::string spec = NarrowSpec(s, "", s.conv);
  if (isSigned) {
    int v = raw;
    // Narrowing restores the sign of the smaller type: "%hd" with 65535 prints -1.
    if (s.size == Size::Short)
      v = static_cast<int16_t>(raw);
    if (s.size == Size::Char)
      v = static_cast<int8_t>(raw);
    AppendNumber(out, spec, v);
  } else {
    unsigned v = static_cast<unsigned>(raw);
    // Narrowing drops the promoted high bits: "%hhx" with -1 prints ff, not ffffffff.
    if (s.size == Size::Short)
      v = static_cast<uint16_t>(raw);
    if (s.size == Size::Char)
      v = static_cast<uint8_t>(raw);
    AppendNumber(out, spec, v);
  }
}

void AppendFloat(std::u16string& out, const Spec& s, va_list& args)
{
  if (s.size == Size::LongDouble) {
    long double v = va_arg(args, long double);
    AppendNumber(out, NarrowSpec(s, "L", s.conv), v);
    return;
  }
  double v = va_arg(args, double);
  AppendNumber(out, NarrowSpec(s, "", s.conv), v);
}

void AppendText(std::u16string& out, const Spec& s, bool wide, va_list& args)
{
  std::u16string text;
  if (wide) {
    const char16_t* p = va_arg(args, const char16_t*);
    // The replacement text obeys the precision as well: "%.3s" with a null pointer prints "(nu".
    if (p == nullptr)
      p = u"(null)";
    size_t n = 0;
    while (p[n] != 0 && (s.precision < 0 || n < static_cast<size_t>(s.precision)))
      ++n;
    text.assign(p, n);
  } else {
    const char* p = va_arg(args, const char*);
    if (p == nullptr)
      p = "(null)";
    size_t n = 0;
    while (p[n] != 0 && (s.precision < 0 || n < static_cast<size_t>(s.precision)))
      ++n;
    // For narrow text the precision has counted bytes of the ANSI page, not the wide characters
    // they become.
    text = AnsiToWide(p, static_cast<int>(n));
  }
  Pad(out, s, text);
}

void AppendChar(std::u16string& out, const Spec& s, bool wide, va_list& args)
{
  int raw = va_arg(args, int);
  std::u16string text;
  if (wide) {
    text.assign(1, static_cast<char16_t>(raw));
  } else {
    char c = static_cast<char>(raw);
    text = AnsiToWide(&c, 1);
  }
  Pad(out, s, text);
}

// Reads the length modifier at f; returns the characters it used.
size_t ParseSize(std::u16string_view f, Spec& s)
{
  auto starts = [&](std::u16string_view p) { return f.substr(0, p.size()) == p; };
  // Longer modifiers must be tested before their first letters. Otherwise 'I' would match "I64"
  // and leave '6' to be read as the conversion.
  if (starts(u"I64")) {
    s.size = Size::Int64;
    return 3;
  }
  if (starts(u"I32")) {
    s.size = Size::Int32;
    return 3;
  }
  if (starts(u"ll")) {
    s.size = Size::Int64;
    return 2;
  }
  if (starts(u"hh")) {
    s.size = Size::Char;
    return 2;
  }
  if (f.empty())
    return 0;
  switch (f[0]) {
  case u'I':
  case u'z':
  case u'j':
  case u't':
    s.size = Size::Int64;
    return 1;
  case u'l':
    // The conversion letter is not known yet, so both meanings are recorded: 32 bits for integers,
    // wide for text. 'h' does the same with short and narrow.
    s.size = Size::Int32;
    s.wideText = true;
    return 1;
  case u'w':
    s.wideText = true;
    return 1;
  case u'h':
    s.size = Size::Short;
    s.narrowText = true;
    return 1;
  case u'L':
    s.size = Size::LongDouble;
    return 1;
  default:
    return 0;
  }
}

}  // namespace

void AppendFormatV(std::u16string& out, const char16_t* format, va_list argsIn)
{
  if (format == nullptr)
    return;
  va_list args;
  // Work on a copy, which leaves the caller's list where it was. It also gives a true va_list to
  // bind by reference, since a parameter may have decayed to a pointer.
  va_copy(args, argsIn);
  std::u16string_view f(format, win::WideLength(format));
  size_t i = 0;
  while (i < f.size()) {
    size_t pct = f.find(u'%', i);
    if (pct == std::u16string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, pct - i));
    size_t start = pct;
    i = pct + 1;
    if (i < f.size() && f[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    Spec s;
    // Flags may come in any order and repeat. A leading 0 is taken here, so the width starts at
    // its first nonzero digit.
    for (; i < f.size(); ++i) {
      char16_t c = f[i];
      if (c == u'-')
        s.left = true;
      else if (c == u'+')
        s.plus = true;
      else if (c == u' ')
        s.space = true;
      else if (c == u'#')
        s.alt = true;
      else if (c == u'0')
        s.zero = true;
      else
        break;
    }
    if (i < f.size() && f[i] == u'*') {
      s.width = va_arg(args, int);
      // A negative width argument means left alignment: -8 acts as "%-8".
      if (s.width < 0) {
        s.left = true;
        s.width = -s.width;
      }
      ++i;
    } else {
      while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
        // The first digit replaces the -1 marker, so "12" gives 1, then 12. The cap keeps the next
        // multiplication from overflowing.
        s.width = (s.width < 0 ? 0 : s.width) * 10 + (f[i] - u'0');
        if (s.width > 100000)
          s.width = 100000;
        ++i;
      }
    }
    if (i < f.size() && f[i] == u'.') {
      ++i;
      // A dot without digits means precision 0. A negative '*' argument stays negative and so
      // counts as not given.
      s.precision = 0;
      if (i < f.size() && f[i] == u'*') {
        s.precision = va_arg(args, int);
        ++i;
      } else {
        while (i < f.size() && f[i] >= u'0' && f[i] <= u'9') {
          s.precision = s.precision * 10 + (f[i] - u'0');
          if (s.precision > 100000)
            s.precision = 100000;
          ++i;
        }
      }
    }
    i += ParseSize(f.substr(i), s);
    // A conversion cut off by the end of the format is copied as it stands, from its percent sign.
    if (i >= f.size()) {
      out.append(f.substr(start));
      break;
    }
    char16_t conv = f[i++];
    s.conv = static_cast<char>(conv);
    switch (conv) {
    case u'd':
    case u'i':
    case u'u':
    case u'o':
    case u'x':
    case u'X':
      AppendInteger(out, s, args);
      break;
    case u'f':
    case u'F':
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
      AppendFloat(out, s, args);
      break;
    case u's':
      // 's' is wide unless 'h' is given, while 'S' is narrow unless 'l' or 'w' is given. 'c' and
      // 'C' follow the same rule.
      AppendText(out, s, !s.narrowText, args);
      break;
    case u'S':
      AppendText(out, s, s.wideText, args);
      break;
    case u'c':
      AppendChar(out, s, !s.narrowText, args);
      break;
    case u'C':
      AppendChar(out, s, s.wideText, args);
      break;
    case u'p': {
      // Pointers print as all their hexadecimal digits, in capitals.
      Spec p;
      // Only width and alignment carry over, so precision and the other flags have no effect:
      // 0x1234 always gives 0000000000001234 before padding.
      p.width = s.width;
      p.left = s.left;
      auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(v));
      std::u16string text(buffer, buffer + 16);
      Pad(out, p, text);
      break;
    }
    case u'n':
      // Writing through an argument is never done; the argument is skipped.
      (void)va_arg(args, void*);
      break;
    default:
      // An unknown letter is printed with its whole specification and takes no argument of its
      // own: "%5y" prints "%5y".
      out.append(f.substr(start, i - start));
      break;
    }
  }
  va_end(args);
}

}  // namespace mfc::detail
