/*
 * Turns dBm and nanowatt values into display texts. FormatWattsText lets SelectPowerUnit scale the
 * value first, then chooses the decimals from the size of the scaled number.
 */
#include "PowerReadingFormat.h"

#include <cmath>

#include "devui/FatalAssertion.h"
#include "devui/StringUtils.h"

namespace {

constexpr const char* kAssertSource = "OPMDialog.cpp";

struct PowerUnit {
  float lowerBound;
  float divisor;
  const char16_t* text;
};
// Ordered from the largest bound down, because the first match wins; the bound 0 catches the rest.
constexpr PowerUnit kPowerUnits[] = {
    {1000000.0f, 1000000.0f, u"mW"},
    {1000.0f, 1000.0f, u"uW"},
    {0.0f, 1.0f, u"nW"},
};

}  // namespace

float DbmToNanowatts(float dBm)
{
  return static_cast<float>(std::pow(10.0, static_cast<double>(dBm) * 0.1) * 1000000.0);
}

std::pair<float, CString> SelectPowerUnit(float nW)
{
  for (const PowerUnit& unit : kPowerUnits)
    if (unit.lowerBound <= nW)
      return {nW / unit.divisor, CString(unit.text)};
  FATAL_ASSERT_TEXT(false, "false && \"Unrecheable code\"");
  return {0.0f, CString()};
}

CString FormatWattsText(float nW)
{
  // Clamping to 0 keeps negative input away from the fatal end of SelectPowerUnit.
  const auto [s, unit] = SelectPowerUnit(nW > 0.0f ? nW : 0.0f);
  if (s > 9999.0f)
    return u">9999 " + unit;
  const int digitsBeforePoint = s < 1.0f ? 1 : static_cast<int>(std::log10(s)) + 1;
  FATAL_ASSERT(digitsBeforePoint <= 4);
  // 12500000 nW scales to 12.5 mW, which has two digits before the point, so the format is "%2.2f
  // " and the text "12.50 mW".
  const CString format = FormatString(u"%%%d.%df ", digitsBeforePoint, 4 - digitsBeforePoint);
  return FormatString(format.GetString(), static_cast<double>(s)) + unit;
}

CString FormatDbmText(double dBm)
{
  if (dBm < -75.0)
    return u"<-75.0 dBm";
  return FormatString(u"%7.3lf dBm", dBm);
}

CString FormatReferenceText(float referenceDbm)
{
  return FormatString(u"%7.2lf dBm", static_cast<double>(referenceDbm));
}

CString FormatRelativeText(double dBm, float referenceDbm)
{
  return FormatString(u"%+7.2lf dB", dBm - static_cast<double>(referenceDbm));
}
