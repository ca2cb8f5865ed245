/*
 * Turns numbers into ini text and back, independent of the user's locale. The UTF-16 versions
 * convert to or from bytes and share the narrow code. A parser writes its output only on success,
 * so a caller's default survives bad text.
 */
#include "utility/IniNumbers.h"

#include "utility/CLocaleText.h"

namespace devutil {
namespace {

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

std::string FormatIniInt(int32_t value) { return FormatC("%d", value); }
// Six significant digits are kept: 1234567 becomes "1.23457e+06".
std::string FormatIniDouble(double value) { return FormatC("%lg", value); }

bool ParseIniInt(const char* text, int32_t& value)
{
  // Scanning stops at the first character that does not fit, so "12abc" yields 12.
  int v = 0;
  if (text == nullptr || ScanC(text, "%d", &v) != 1)
    return false;
  value = v;
  return true;
}

bool ParseIniDouble(const char* text, double& value)
{
  double v = 0;
  if (text == nullptr || ScanC(text, "%lg", &v) != 1)
    return false;
  value = v;
  return true;
}

std::u16string FormatIniInt16(int32_t value) { return Widen(FormatIniInt(value)); }
std::u16string FormatIniDouble16(double value) { return Widen(FormatIniDouble(value)); }

bool ParseIniInt(const char16_t* text, int32_t& value)
{
  return text != nullptr && ParseIniInt(NumberBytes(text).c_str(), value);
}

bool ParseIniDouble(const char16_t* text, double& value)
{
  return text != nullptr && ParseIniDouble(NumberBytes(text).c_str(), value);
}

// Other units become 0x7f, which no number contains; plain truncation would turn U+0131 into the
// digit '1'.
std::string NumberBytes(const char16_t* text)
{
  std::string bytes;
  for (; *text != 0; ++text)
    bytes.push_back(*text < 0x80 ? static_cast<char>(*text) : '\x7f');
  return bytes;
}

}  // namespace devutil
