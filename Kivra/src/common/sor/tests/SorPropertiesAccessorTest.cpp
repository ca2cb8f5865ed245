// Property values of a trace as numbers and texts, and writing them back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "KivraTestBytes.h"
#include "common/sor/SorTextHelpers.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "common/util/KivraAssert.h"

using namespace Quendor::Sor;

namespace {

// The handler is a plain function and cannot capture, so what it records goes through this global.
// Tests clear it before they start counting.
std::vector<std::string> s_assertions;
void recordAssertion(const char* expression, const char*) { s_assertions.push_back(expression); }

// Puts the process in UTC for one scope, so that the date text does not depend on the zone of the
// machine running the tests. The destructor restores the previous zone even when the test leaves
// early.
class UtcZone {
public:
  UtcZone()
  {
    // The value is copied into m_Saved at once, because the setenv below may invalidate the
    // pointer getenv returned. A null pointer must not reach std::string, hence the empty text and
    // the separate flag.
    const char* saved = std::getenv("TZ");
    m_Had = saved != nullptr;
    m_Saved = m_Had ? saved : "";
    setenv("TZ", "UTC", 1);
    // The C library keeps its own copy of the zone, so a changed TZ counts for certain only after
    // this call.
    tzset();
  }
  ~UtcZone()
  {
    // A TZ that was unset is removed again rather than set to an empty text, which is a different
    // setting.
    if (m_Had)
      setenv("TZ", m_Saved.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  bool m_Had;
  std::string m_Saved;
};

// A trace whose every property has a known value.
void fillSample(ZrvSorData& t)
{
  auto& g = t.GenParams;
  g.CID = "Cable 7";
  g.FID = "F1";
  g.FT = 652;
  g.NW = 1550;
  g.OL = "North";
  g.TL = "South";
  g.CCD = "CC";
  g.CDF = "RC";
  g.OP = "Op";
  g.CMT = "note";
  auto& s = t.SupParams;
  s.SN = "Maker";
  s.MFID = "MF";
  s.OTDR = "1234";
  s.OMID = "OM";
  s.OMSN = "5678";
  s.SR = "2.1";
  s.OT = "x";
  auto& f = t.FxdParams;
  // Seconds since 1970: in UTC this is 9 September 2001, 01:46:40, the text expected for property
  // 2.
  f.DTS = 1000000000;
  f.AW = 15503;
  // Scaled by 100000, so the index is 1.468. Times are in units of 100 ps, and light covers
  // 299792.458 / 1.468 * 1e-10 = 0.0000204218 km in one unit. The expected distances come from
  // this: AR gives 20.42 km and AO gives -0.01021 km.
  f.GI = 146800;
  f.AR = 1000000;
  f.AO = -500;
  // One pulse group: TPW and the sizes of PWU, DS and NPPW have to agree, so a test that removes
  // the group clears all four.
  f.TPW = 1;
  f.PWU = {10};
  // The spacing covers 10000 points, so one point takes 10 units, or 0.204 m. The 1000 points
  // start at -500 and end at 9500 units, which is the 0.19401 km of property 25.
  f.DS = {100000};
  f.NPPW = {1000};
  f.PO = 1234;
  f.AT = 300;
  f.NAV = 4096;
  f.BC = 800;
  f.LT = 200;
  f.RT = 40000;
  f.ET = 3000;
  f.TT = "RF";
  std::vector<uint16_t> points(1000, 0);
  points[2] = 3000;
  t.DataPts.groups.push_back(KivraTestGroup(1000, points));
  SorBlockKeyEventsElement first, last;
  first.EPT = 0;
  first.ER = -45000;
  // The marker is counted from the same origin as AO: (-480 + 500) / 10 = 2. The sample there is
  // 3000, shown by property 38 as -3.00.
  first.ML[2] = -480;  // point 2
  last.EPT = 50000;
  last.ACI = 350;
  last.EL = 500;
  last.ER = -14000;
  t.KeyEvents.events = {first, last};
  t.KeyEvents.EEL = 1234;
  for (SorBlock* block : t.getBlocks())
    block->setRevision(200);
}

}  // namespace

// Checks each property against the sample as text, as number and for presence, then the variants
// with unit, code, wide text and date.
TEST(KivraSorAccessor, EveryRowAsTextAndNumber)
{
  UtcZone utc;
  ZrvSorData trace;
  fillSample(trace);
  // The size in KiB is measured by writing the trace, as property 1 must report what a file of it
  // would take.
  const double fileKb = static_cast<double>(KivraTestWrite(trace).size()) / 1024;
  struct Row {
    int32_t prop;
    const char* text;
    double number;  // NaN: not a number row
  };
  const double none = std::nan("");
  const Row rows[] = {
      {0, "SOR file", none},
      {2, "09.09.2001   01:46:40", none},
      {3, "Cable 7", none},
      {4, "F1", none},
      {5, "[G.652] Conventional SMF", none},
      {6, "North", none},
      {7, "South", none},
      {8, "as-repaired", none},
      {9, "reference", none},
      {10, "CC", none},
      {11, "Op", none},
      {12, "note", none},
      {13, "Maker", none},
      {14, "MF", none},
      {15, "1234", none},
      {16, "OM", none},
      {17, "5678", none},
      {18, "2.1", none},
      {19, "x", none},
      {20, "1550", 1550},
      {21, "1550.3", 1550.3},
      {22, "1.46800", 1.468},
      {23, "20", 20},
      {24, "0.00000", -0.01021},
      {25, "0.19401", 0.19401},
      {26, "0.20", 0.20},
      {27, "10", 10},
      {28, "1.234", 1.234},
      {29, "30.0", 30.0},
      {30, "4096", 4096},
      {31, "-80.0", -80.0},
      {32, "0.200", 0.2},
      {33, "-40.000", -40.0},
      {34, "3.000", 3.0},
      {35, "1.02109", 1.02109},
      {36, "1.234", 1.234},
      {37, "-45.00", -45.0},
      {38, "-3.00", -3.0},
      {39, "0.857", 0.857},
      {40, "0.350", 0.35},
      {41, "-14.00", -14.0},
      {42, "0.500", 0.5},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(getPropertyText(row.prop, trace), row.text) << row.prop;
    if (!std::isnan(row.number)) {
      // The tight tolerance shows that numbers come back already rounded to the decimals of the
      // text: the event at 50000 units lies at 1.0210916 km, yet 1.02109 is expected.
      EXPECT_NEAR(getPropertyNumber(row.prop, trace), row.number, 1e-9) << row.prop;
    }
    EXPECT_TRUE(hasPropertyValue(row.prop, trace)) << row.prop;
  }
  char sizeText[32];
  std::snprintf(sizeText, sizeof sizeText, "%.1f", fileKb);
  EXPECT_EQ(getPropertyText(1, trace), sizeText);
  EXPECT_DOUBLE_EQ(getPropertyNumber(1, trace), roundToDecimals(fileKb, 1));

  EXPECT_EQ(getPropertyTextWithUnit(20, trace), "1550 nm");
  EXPECT_EQ(getPropertyTextWithUnit(22, trace), "1.46800");
  EXPECT_EQ(getPropertyTextWithUnitW(27, trace), u"10 ns");
  EXPECT_EQ(getPropertyFiberTypeCode(5, trace), 652);
  EXPECT_EQ(getPropertyCode(8, trace), "RC");
  EXPECT_EQ(getPropertyCodeW(9, trace), u"RF");
  const std::tm date = getPropertyDate(2, trace);
  // std::tm counts years from 1900 and months from zero, so 101 and 8 mean September 2001.
  EXPECT_EQ(date.tm_year, 101);
  EXPECT_EQ(date.tm_mon, 8);
  EXPECT_EQ(date.tm_mday, 9);
  EXPECT_EQ(date.tm_hour, 1);
}

// Properties 35 to 42 need a first and a last event. With one event left, their texts are empty
// and their numbers zero.
TEST(KivraSorAccessor, FewerThanTwoEvents)
{
  ZrvSorData trace;
  fillSample(trace);
  trace.KeyEvents.events.resize(1);
  for (int32_t prop = 35; prop <= 42; ++prop) {
    EXPECT_EQ(getPropertyText(prop, trace), "") << prop;
    EXPECT_EQ(getPropertyNumber(prop, trace), 0) << prop;
    EXPECT_EQ(getPropertyTextWithUnit(prop, trace), "") << prop;
    // Only 35 and 36 report that they have no value; 37 to 42 still report one although their text
    // is empty.
    EXPECT_EQ(hasPropertyValue(prop, trace), prop > 36) << prop;
  }
}

TEST(KivraSorAccessor, TwoSignificantDigits)
{
  ZrvSorData trace;
  fillSample(trace);
  const std::pair<double, const char*> cases[] = {{0, "0.0"}, {128.3, "130"}, {1.2345, "1.2"}, {0.5, "0.50"}};
  for (const auto& [km, text] : cases) {
    // The distance goes through the trace's own conversion and is rounded to whole units, so 128.3
    // km comes back almost exactly and the text alone reduces it to 130.
    trace.FxdParams.AR = static_cast<int32_t>(std::llround(trace.distanceToTime(km)));
    EXPECT_EQ(getPropertyText(23, trace), text) << km;
  }
}

TEST(KivraSorAccessor, NoPulseWidthAndZeroGroupIndex)
{
  ZrvSorData trace;
  fillSample(trace);
  trace.FxdParams.TPW = 0;
  trace.FxdParams.PWU.clear();
  trace.FxdParams.DS.clear();
  trace.FxdParams.NPPW.clear();
  for (int32_t prop : {26, 27}) {
    EXPECT_EQ(getPropertyNumber(prop, trace), 0) << prop;
    EXPECT_EQ(getPropertyText(prop, trace), "") << prop;
    EXPECT_FALSE(hasPropertyValue(prop, trace)) << prop;
  }

  ZrvSorData zero;
  fillSample(zero);
  // The group index divides every distance, so with zero the properties built on a distance have
  // no value. The index itself, property 22, is still shown.
  zero.FxdParams.GI = 0;
  for (int32_t prop : {23, 24, 25, 26, 35, 39}) {
    EXPECT_EQ(getPropertyText(prop, zero), "") << prop;
    EXPECT_EQ(getPropertyNumber(prop, zero), 0) << prop;
    EXPECT_FALSE(hasPropertyValue(prop, zero)) << prop;
  }
  EXPECT_EQ(getPropertyText(22, zero), "0.00000");
  // Distances cannot be turned into times: refused, nothing changed.
  EXPECT_FALSE(setPropertyText(23, zero, "10"));
  EXPECT_FALSE(setPropertyText(24, zero, "1"));
  EXPECT_EQ(zero.FxdParams.AR, 1000000);
  EXPECT_EQ(zero.FxdParams.AO, -500);
}

TEST(KivraSorAccessor, WriteBackRoundTrips)
{
  ZrvSorData trace;
  fillSample(trace);
  ZrvSorData original;
  fillSample(original);
  // Each number text read back from the trace writes the same field value.
  for (int32_t prop : {20, 21, 22, 29, 30, 31, 32, 33, 34}) {
    // 23 and 24 cannot take part: the text "20" would write about 979343 units instead of 1000000,
    // and the text of the negative AO is "0.00000".
    const std::string text = getPropertyText(prop, original);
    EXPECT_TRUE(setPropertyText(prop, trace, text)) << prop;
  }
  EXPECT_EQ(trace.GenParams.NW, 1550);
  EXPECT_EQ(trace.FxdParams.AW, 15503);
  EXPECT_EQ(trace.FxdParams.GI, 146800);
  EXPECT_EQ(trace.FxdParams.AT, 300);
  EXPECT_EQ(trace.getAveragesCount(), 4096u);
  EXPECT_EQ(trace.FxdParams.BC, 800);
  EXPECT_EQ(trace.FxdParams.LT, 200);
  EXPECT_EQ(trace.FxdParams.RT, 40000);
  EXPECT_EQ(trace.FxdParams.ET, 3000);
  EXPECT_TRUE(setPropertyText(33, trace, "-40"));
  EXPECT_EQ(trace.FxdParams.RT, 40000);

  for (int32_t prop = 3; prop <= 19; ++prop) {
    // These three show a description of a stored code and accept no free text; they are written
    // below.
    if (prop == 5 || prop == 8 || prop == 9)
      continue;
    EXPECT_TRUE(setPropertyText(prop, trace, "edited")) << prop;
    EXPECT_EQ(getPropertyText(prop, trace), "edited") << prop;
  }
  EXPECT_TRUE(setPropertyText(5, trace, "[G.655] Non-Zero Dispersion Shifted SMF"));
  EXPECT_EQ(trace.GenParams.FT, 655);
  EXPECT_TRUE(setPropertyText(8, trace, "as built"));
  EXPECT_EQ(trace.GenParams.CDF, "OT");
  EXPECT_TRUE(setPropertyText(9, trace, "reference"));
  EXPECT_EQ(trace.FxdParams.TT, "RF");
  EXPECT_TRUE(setPropertyTextW(3, trace, u"\u041a\u0430\u0431\u0435\u043b\u044c"));  // Cyrillic, page 1251
  EXPECT_EQ(trace.GenParams.CID, "\xCA\xE0\xE1\xE5\xEB\xFC");
  EXPECT_EQ(getPropertyTextW(3, trace), u"\u041a\u0430\u0431\u0435\u043b\u044c");

  // Distances go back through the current group index.
  EXPECT_TRUE(setPropertyText(24, trace, "0.0102"));  // 499.46 units
  EXPECT_EQ(trace.FxdParams.AO, 499);                 // truncated toward zero
  EXPECT_TRUE(setPropertyText(23, trace, "20.421832425068118"));
  // The conversion truncates, so a product just under 1000000 may end one unit lower.
  EXPECT_NEAR(trace.FxdParams.AR, 1000000, 1);

  // Written back into a file and read again, the edits are there.
  ZrvSorData reread;
  KivraTestRead(reread, KivraTestWrite(trace));
  // The date text depends on the local zone, but both traces are shown in the same one, so no
  // UtcZone is needed.
  for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
    EXPECT_EQ(getPropertyText(prop, reread), getPropertyText(prop, trace)) << prop;
}

TEST(KivraSorAccessor, RefusedWrites)
{
  ZrvSorData trace;
  fillSample(trace);
  struct Case {
    int32_t prop;
    const char* text;
  };
  // Besides malformed texts, some values fail only once scaled to the stored unit: 4000 for
  // property 21 becomes 40000 tenths, past 32767, and 70 for property 32 becomes 70000
  // thousandths, past 65535. Property 33 is stored with its sign reversed, so a positive 1 would
  // turn negative.
  const Case cases[] = {
      {20, ""},    {20, "12abc"}, {20, "1550 "}, {20, "1550 nm"},    {20, "40000"}, {20, "nan"},
      {20, "inf"}, {20, "1e999"}, {21, "4000"},  {22, "0"},          {22, "abc"},   {23, "1e300"},
      {24, "x"},   {29, "7000"},  {30, "-5"},    {30, "4294967296"}, {30, "1.5"},   {31, "-4000"},
      {32, "-1"},  {32, "70"},    {33, "1"},     {34, "0x10"},
  };
  // All texts joined form a snapshot, so a refused write that changed a different property would
  // be noticed too.
  const std::string before = [&] {
    std::string all;
    for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
      all += getPropertyText(prop, trace) + "|";
    return all;
  }();
  for (const auto& c : cases)
    EXPECT_FALSE(setPropertyText(c.prop, trace, c.text)) << c.prop << " '" << c.text << "'";
  std::string after;
  for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
    after += getPropertyText(prop, trace) + "|";
  EXPECT_EQ(after, before);

  s_assertions.clear();
  const auto previous = Quendor::setAssertionHandler(recordAssertion);
  // These properties cannot be written, and 43 is no property at all. Such calls count as
  // programming errors and raise an assertion as well as returning false.
  for (int32_t prop : {0, 1, 2, 25, 26, 27, 28, 35, 42, 43})
    EXPECT_FALSE(setPropertyText(prop, trace, "1")) << prop;
  EXPECT_EQ(getPropertyText(43, trace), "");
  EXPECT_EQ(getPropertyNumber(3, trace), 0);
  EXPECT_EQ(getPropertyCode(3, trace), "");
  EXPECT_EQ(getPropertyFiberTypeCode(4, trace), 0);
  Quendor::setAssertionHandler(previous);
  // Ten refused writes and four getters asked for a property they do not serve, one assertion
  // each.
  EXPECT_EQ(s_assertions, std::vector<std::string>(14, "false"));
  after.clear();
  for (int32_t prop = 0; prop < kSorPropertyCount; ++prop)
    after += getPropertyText(prop, trace) + "|";
  EXPECT_EQ(after, before);
}

// Leading spaces are accepted, but anything after the number, even a space, returns the fallback.
TEST(KivraSorAccessor, ParseNumbers)
{
  const std::pair<const char*, double> numbers[] = {{"1550", 1550}, {"  -2.5e1", -25}, {"+3", 3},    {".5", 0.5},
                                                    {"1550 ", -1},  {"", -1},          {"12ab", -1}, {"1550 nm", -1},
                                                    {"nan", -1},    {"0x1p3", -1}};
  for (const auto& [text, value] : numbers)
    EXPECT_EQ(parseNumber(text, -1), value) << text;
  EXPECT_EQ(parseUnsigned("4096", 1), 4096u);
  EXPECT_EQ(parseUnsigned("4294967295", 1), 4294967295u);
  // One past the 32-bit maximum must give the fallback, not wrap to 0; likewise -1 must not wrap
  // to 4294967295. The fallback 1 differs from both.
  EXPECT_EQ(parseUnsigned("4294967296", 1), 1u);
  EXPECT_EQ(parseUnsigned("-1", 1), 1u);
}

TEST(KivraSorAccessor, DateStampLimits)
{
  ZrvSorData trace;
  fillSample(trace);
  // The smallest int32_t, a stamp that yields no date: the result is an otherwise zero std::tm
  // with day 1, as days of the month start at one, and the texts are empty.
  trace.FxdParams.DTS = static_cast<int32_t>(0x80000000u);
  const std::tm date = getPropertyDate(2, trace);
  EXPECT_EQ(date.tm_year, 0);
  EXPECT_EQ(date.tm_mon, 0);
  EXPECT_EQ(date.tm_mday, 1);
  EXPECT_EQ(date.tm_hour + date.tm_min + date.tm_sec + date.tm_wday + date.tm_yday + date.tm_isdst, 0);
  EXPECT_EQ(getPropertyText(2, trace), "");
  EXPECT_EQ(getPropertyTextWithUnit(2, trace), "");
}

// The number keeps the sign of AO, about -0.01021 km, while the text stops at zero.
TEST(KivraSorAccessor, NegativeSectionBegin)
{
  ZrvSorData trace;
  fillSample(trace);
  EXPECT_LT(getPropertyNumber(24, trace), 0);
  EXPECT_EQ(getPropertyText(24, trace), "0.00000");
}
