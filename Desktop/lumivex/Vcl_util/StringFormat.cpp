/*
 * Puts a value in place of a conversion inside a text by plain search and replace. The integer
 * overload prints the number first and then uses the string one.
 */
#include "StringFormat.h"

#include <cstdio>
#include <string>

using vcl::UnicodeString;

UnicodeString FormatStringText(const UnicodeString& text, const char16_t* conversion, const UnicodeString& value)
{
  std::u16string result = text.u16();
  const size_t at = result.find(conversion);
  // A text that lacks the conversion comes back unchanged.
  if (at != std::u16string::npos)
    result.replace(at, std::char_traits<char16_t>::length(conversion), value.u16());
  return UnicodeString(result);
}

UnicodeString FormatStringText(const UnicodeString& text, const char16_t* conversion, int value)
{
  // The conversion is the caller's own ("%02d"), never the table's text.
  std::string pattern;
  for (const char16_t* c = conversion; *c != 0; ++c) {
    const bool allowed = (*c >= u'0' && *c <= u'9') || *c == u'%' || *c == u'-' || *c == u'+' || *c == u' ' ||
                         *c == u'd' || *c == u'i' || *c == u'u' || *c == u'x' || *c == u'X';
    // Letters such as 's' or 'n' would make snprintf read the int as a pointer, so the text is
    // returned as it is.
    if (!allowed)
      return text;
    pattern.push_back(static_cast<char>(*c));
  }
  char number[64];
  // "%02d" with 7 gives "07", so "meas%02d.sor" becomes "meas07.sor".
  std::snprintf(number, sizeof number, pattern.c_str(), value);
  return FormatStringText(text, conversion, UnicodeString(number));
}
