// Text rules of HTTP header lines shared by the client and the test server:
// names compare without regard to case, values lose their surrounding blanks.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace net {

inline bool SameHeaderName(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

inline std::string TrimHeaderText(std::string_view s)
{
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos)
    return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace net
