#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "TestTrace.h"
#include "analysis/LineFitMemo.h"
#include "analysis/LineFits.h"
#include "analysis/WorkingDataPoints.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

struct Fitted {
  double slope = 0, intercept = 0;
};

Fitted Fit(const TSorData& trace, double t1, double t2, double factor = 1.0)
{
  Fitted f;
  FitLine(trace, t1, t2, f.slope, f.intercept, factor);
  return f;
}

void ExpectSameBits(const Fitted& got, const Fitted& want)
{
  EXPECT_EQ(std::bit_cast<uint64_t>(got.slope), std::bit_cast<uint64_t>(want.slope));
  EXPECT_EQ(std::bit_cast<uint64_t>(got.intercept), std::bit_cast<uint64_t>(want.intercept));
}

std::vector<float> Noisy(int32_t n)
{
  std::vector<float> levels = Line(n, -3.0f, 0.002f);
  for (int32_t i = 0; i < n; ++i)
    levels[static_cast<size_t>(i)] += 0.01f * static_cast<float>((i * 7919) % 13 - 6);
  return levels;
}

}  // namespace

TEST(LineFitMemo, GivesTheLinesFittedWithoutIt)
{
  auto trace = MakeTrace(Noisy(400), 20000);
  struct Case {
    double t1, t2, factor;
  };
  const Case cases[] = {{10, 700, 1}, {10, 700, 2}, {0.5, 799.5, 1}, {40, 41, 3}, {700, 10, 1}, {-50, 90, 1}};
  std::vector<Fitted> plain;
  for (const Case& c : cases)
    plain.push_back(Fit(*trace, c.t1, c.t2, c.factor));
  const LineFitMemo memo(*trace);
  // Each asked twice: once fitted, once kept.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << round << " " << cases[i].t1 << ".." << cases[i].t2);
      ExpectSameBits(Fit(*trace, cases[i].t1, cases[i].t2, cases[i].factor), plain[i]);
    }
}

TEST(LineFitMemo, KeepsALineOnlyForItsTraceAndWhileItLives)
{
  auto trace = MakeTrace(Noisy(400), 20000);
  auto other = MakeTrace(Line(400, -9.0f, 0.004f), 20000);
  const Fitted before = Fit(*trace, 100, 500);
  const Fitted otherLine = Fit(*other, 100, 500);
  {
    const LineFitMemo memo(*trace);
    ExpectSameBits(Fit(*trace, 100, 500), before);
    // The memo holds while the levels stay: a level changed under it is
    // not seen (which is why it lives only where they cannot change).
    trace->DataPoints->SetLevelF(120, -20.0f);
    ExpectSameBits(Fit(*trace, 100, 500), before);
    // Another trace's lines at the same times are its own, and an inner
    // memo of it leaves the outer one serving again once it ends.
    ExpectSameBits(Fit(*other, 100, 500), otherLine);
    {
      const LineFitMemo inner(*other);
      ExpectSameBits(Fit(*other, 100, 500), otherLine);
    }
    ExpectSameBits(Fit(*trace, 100, 500), before);
    // One of the same trace inside it still gives what the outer one kept.
    {
      const LineFitMemo inner(*trace);
      ExpectSameBits(Fit(*trace, 100, 500), before);
    }
  }
  // Gone with the memo: the changed level moves the line.
  EXPECT_NE(Fit(*trace, 100, 500).intercept, before.intercept);
}

TEST(LineFitMemo, TheMeasuredPointsSwappedInAreFittedAsThemselves)
{
  // The detection reads the saved measured points for a while in place of
  // the working ones: the same times give their own line.
  auto trace = MakeTrace(Noisy(400), 20000);
  auto measured = MakeTrace(Line(400, -5.0f, 0.003f), 20000);
  trace->AltDataPoints = std::make_unique<TSorBlockDataPoints>();
  trace->AltDataPoints->Assign(measured->DataPoints.get());
  const Fitted working = Fit(*trace, 100, 500);
  const Fitted saved = Fit(*measured, 100, 500);
  ASSERT_NE(working.intercept, saved.intercept);
  const LineFitMemo memo(*trace);
  ExpectSameBits(Fit(*trace, 100, 500), working);
  {
    WorkingDataPoints points(*trace);
    points.Use(true);
    ExpectSameBits(Fit(*trace, 100, 500), saved);
  }
  ExpectSameBits(Fit(*trace, 100, 500), working);
}
