// The end of a walked short fibre judged as an echo of the reflections
// before it.
#include <gtest/gtest.h>

#include "analysis/ShortFibreEcho.h"

namespace {

TAutoEvent Record(double km, double peak, double startLevel = -10.0)
{
  TAutoEvent e;
  e.StartDist = km - 0.5;
  e.LeadEndDist = e.EventDist = km;
  e.StartLevel = startLevel;
  e.PeakLevel = peak;
  return e;
}

ShortFibreEcho Judge(const TAutoEvent& a, const TAutoEvent* b, double endKm)
{
  const TAutoEvent end = Record(endKm, -10.0);
  const TAutoEvent* records[2] = {&a, b};
  return FindShortFibreEcho(records, b != nullptr ? 2 : 1, end, -25.0, -10.0, 0.001);
}

}  // namespace

TEST(ShortFibreEcho, EndAtTwiceOrTheSumOfStrongReflections)
{
  const TAutoEvent strong = Record(1.0, -1.0);
  const TAutoEvent weak = Record(1.0, -8.0);
  const TAutoEvent later = Record(1.6, -2.0);
  struct Case {
    const char* what;
    const TAutoEvent* a;
    const TAutoEvent* b;
    double endKm;
    ShortFibreEcho expected;
  };
  const Case cases[] = {
      {"one strong, end at twice", &strong, nullptr, 2.0, ShortFibreEcho::OfFirst},
      {"one strong, end elsewhere", &strong, nullptr, 2.2, ShortFibreEcho::None},
      {"one weak, end at twice", &weak, nullptr, 2.0, ShortFibreEcho::None},
      {"second strong, end at twice", &weak, &later, 3.2, ShortFibreEcho::OfSecond},
      {"a strong pair, end at the sum", &strong, &later, 2.6, ShortFibreEcho::OfPair},
      {"a weak pair, end at the sum", &weak, &later, 2.6, ShortFibreEcho::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Judge(*c.a, c.b, c.endKm), c.expected) << c.what;
}

// The first record's own echo counts only when the fibre ends at it: the
// level behind it lies below the stop level and the second is no higher.
TEST(ShortFibreEcho, FirstRecordsEchoWhenTheFibreEndsThere)
{
  const TAutoEvent first = Record(1.0, -4.0);
  const TAutoEvent darkEcho = Record(1.5, -4.5, -30.0);  // behind the first: the floor
  const TAutoEvent litEvent = Record(1.5, -4.5, -12.0);  // behind the first: still fibre
  const TAutoEvent higher = Record(1.5, -3.5, -30.0);    // stronger than the first
  EXPECT_EQ(Judge(first, &darkEcho, 2.0), ShortFibreEcho::OfFirst);
  EXPECT_EQ(Judge(first, &litEvent, 2.0), ShortFibreEcho::None);
  EXPECT_EQ(Judge(first, &higher, 2.0), ShortFibreEcho::None);
  // Beyond 30 km nothing is an echo of a short fibre.
  EXPECT_EQ(Judge(Record(31.0, -1.0), nullptr, 62.0), ShortFibreEcho::None);
}
