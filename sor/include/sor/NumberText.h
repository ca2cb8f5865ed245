// Numbers as shown to a user.
#pragma once

#include <string>

// A fixed-point text whose digits are all zero loses its minus sign: a value
// that rounds to nothing is no negative value ("-0.000" reads as a loss).
inline std::string WithoutNegativeZero(std::string text)
{
  if (text.empty() || text[0] != '-')
    return text;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '1' && c <= '9')
      return text;
    if (c != '0' && c != '.' && c != ',')
      return text;
  }
  text.erase(0, 1);
  return text;
}
