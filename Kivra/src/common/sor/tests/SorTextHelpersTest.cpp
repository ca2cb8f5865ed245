// Fibre types, units, rounding and the date text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "common/sor/SorDateTimeText.h"
#include "common/sor/SorTextHelpers.h"

using namespace Quendor::Sor;

TEST(KivraSorText, FiberTypes)
{
  // The written form has underscores for spaces, so a stream extraction reads it back as one
  // token. An unknown code keeps its number: 0 becomes "[G.0]_Unknown".
  const std::pair<uint16_t, const char*> written[] = {
      {652, "[G.652]_Conventional_SMF"}, {653, "[G.653]_Dispersion_Shifted_SMF"}, {0, "[G.0]_Unknown"}};
  for (const auto& [code, text] : written) {
    std::ostringstream out;
    writeFiberType(out, code);
    EXPECT_EQ(out.str(), text);
  }
  EXPECT_EQ(fiberTypeToText(652), "[G.652] Conventional SMF");
  EXPECT_EQ(fiberTypeToText(654), "[G.654] Unknown");
  EXPECT_EQ(fiberTypeToText(655), "[G.655] Non-Zero Dispersion Shifted SMF");

  // Only the bracketed number decides, and the words after it are ignored. Without the bracket or
  // the digits the result is 0.
  const std::pair<const char*, uint16_t> parsed[] = {{"[G.655] Non-Zero Dispersion Shifted SMF", 655},
                                                     {"[G.651] anything", 651},
                                                     {"[G.652]", 652},
                                                     {"G.652", 0},
                                                     {"", 0},
                                                     {"[G.x]", 0}};
  for (const auto& [text, code] : parsed)
    EXPECT_EQ(textToFiberType(text), code) << text;

  // The extraction below also shows that the failed read left the stream usable; with its fail bit
  // set, rest would stay empty.
  std::istringstream in("G.652");
  EXPECT_EQ(readFiberType(in), 0);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "G.652");  // nothing consumed
}

TEST(KivraSorText, Units)
{
  // The tolerance pins the factor to 3.28084 feet per metre: 1500 times that is 4921.26.
  EXPECT_NEAR(kmToUnit(1.5, Foot), 4921.26, 1e-9);
  EXPECT_DOUBLE_EQ(kmToUnit(1.5, 7), 1.5);
  EXPECT_EQ(getUnitName(7), "?");
  const char* names[] = {"km", "mt", "ft", "kf", "mi"};
  for (int32_t unit = 0; unit < 5; ++unit)
    EXPECT_EQ(getUnitName(unit), names[unit]);
}

TEST(KivraSorText, Rounding)
{
  // Halves round away from zero, and negative places round left of the point: 1234.5 at -2 gives
  // 1200. With 20 places the value comes back unchanged.
  const std::tuple<double, int16_t, double> cases[] = {
      {2.5, 0, 3}, {-2.5, 0, -3}, {1234.5, -2, 1200}, {0.012345, 3, 0.012}, {1.23456, 20, 1.23456}};
  for (const auto& [x, p, expected] : cases)
    EXPECT_DOUBLE_EQ(roundToDecimals(x, p), expected) << x << " " << p;
  // The number of decimals that leaves two significant digits: 500 needs -1, rounding to tens.
  // Zero has no leading digit and is given 1.
  const std::pair<double, int32_t> decimals[] = {{0.5, 2}, {5, 1}, {50, 0}, {500, -1}, {0, 1}};
  for (const auto& [x, d] : decimals)
    EXPECT_EQ(twoDigitDecimals(x), d) << x;
  for (double x : {0.012345, 1234.0, 2.55}) {
    const double expected = x == 0.012345 ? 0.012 : x == 1234.0 ? 1200 : 2.6;
    EXPECT_DOUBLE_EQ(roundToDecimals(x, static_cast<int16_t>(twoDigitDecimals(x))), expected);
  }
  EXPECT_EQ(roundToDecimals(0, static_cast<int16_t>(twoDigitDecimals(0))), 0);
}

TEST(KivraSorText, DateTimeText)
{
  // Copied at once, since setenv may invalidate the pointer getenv returned.
  const char* saved = std::getenv("TZ");
  const std::string old = saved != nullptr ? saved : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(formatDateTime(0), "01.01.1970   00:00:00");
  EXPECT_EQ(formatDateTime(1000000000), "09.09.2001   01:46:40");
  EXPECT_EQ(formatDateTime(-1), "");
  // An unset TZ and an empty one mean different things, so each is restored as it was.
  if (saved != nullptr)
    setenv("TZ", old.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
