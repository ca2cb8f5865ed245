// The standard blocks one by one: fields per issue, fixed texts, counts,
// the time base of FxdParams and the levels of the data points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "SorTestBytes.h"
#include "SorTestTrace.h"
#include "sor/SorDateTime.h"
#include "sor/SorLog.h"
#include "sor/SorPointTimes.h"
#include "sor/TSorBlockCRC.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockLinkParameters.h"
#include "sor/TSorBlockSpecial.h"
#include "sor/TSorBlockSupplierParameters.h"
#include "sor/TSorData.h"

namespace {

// Runs one block through a memory write stream and returns a copy of the buffer, since the stream
// dies with the call. The status is dropped, so a failed write shows up as missing or different
// bytes in the comparison.
std::vector<uint8_t> WriteBlock(TSorBlock& block, uint16_t revision)
{
  TSorFile f("mw");
  block.Write(f, revision);
  return std::vector<uint8_t>(f.GetBuffer(), f.GetBuffer() + f.GetBufferSize());
}

// The revision comes from the caller, not from the bytes. Running out of data comes back as the
// stream's status, while a refused count leaves Read as an exception and passes straight through
// to the test.
int32_t ReadBlock(TSorBlock& block, const std::vector<uint8_t>& bytes, uint16_t revision)
{
  TSorFile f("m");
  f.LoadBuffer(static_cast<int32_t>(bytes.size()), bytes.data());
  block.Read(f, revision);
  return f.GetStatus();
}

}  // namespace

TEST(SorGenParams, BothIssuesReadAndWriteTheSameBytes)
{
  // Writing back at the revision just read must give the input bytes again, which also covers the
  // fields not checked by name.
  for (uint16_t revision : {uint16_t(100), uint16_t(200)}) {
    const auto bytes = SorTestGenParams(revision);
    TSorBlockGeneralParameters g;
    EXPECT_EQ(ReadBlock(g, bytes, revision), SorStatusOk);
    EXPECT_STREQ(g.LC.c_str(), "EN");
    EXPECT_STREQ(g.CID.c_str(), "CABLE-7");
    EXPECT_EQ(g.NW, 1550);
    EXPECT_STREQ(g.CMT.c_str(), "first trace");
    EXPECT_EQ(WriteBlock(g, revision), bytes) << revision;
  }
}

TEST(SorGenParams, IssueOneKeepsDefaultsOfIssueTwoFields)
{
  TSorBlockGeneralParameters g;
  g.FT = 1;
  g.UOD = 1;
  TSorBlockGeneralParameters fresh;
  ASSERT_EQ(ReadBlock(fresh, SorTestGenParams(100), 100), SorStatusOk);
  // Issue 1 bytes carry neither FT nor UOD, so the values of a newly made block, 652 and 0, must
  // survive the read.
  EXPECT_EQ(fresh.FT, 652);
  EXPECT_EQ(fresh.UOD, 0);
}

TEST(SorGenParams, FreshBlockWritesBlanksAndCodes)
{
  TSorBlockGeneralParameters g;
  SorTestBytes expected;
  // Unset texts are written as one blank and a terminating zero, not as an empty string. The two
  // language letters and the two build condition letters stand without a terminator.
  expected.Str("GenParams")
      .Fixed("EN", 2)
      .Str(" ")
      .Str(" ")
      .I16(652)
      .I16(1310)
      .Str(" ")
      .Str(" ")
      .Str(" ")
      .Fixed("BC", 2)
      .I32(0)
      .I32(0)
      .Str(" ")
      .Str(" ");
  EXPECT_EQ(WriteBlock(g, 200), expected.bytes);

  struct {
    const char* lc;
    std::vector<uint8_t> bytes;
  } cases[] = {{"E", {'E', 0}}, {"ENG", {'E', 'N'}}, {"RU", {'R', 'U'}}};
  // LC takes exactly two bytes: "E" is filled up with a zero and "ENG" is cut to "EN". A wrong
  // length here would shift each field behind it.
  for (const auto& c : cases) {
    g.LC = c.lc;
    const auto out = WriteBlock(g, 200);
    // Offset 10 is the first byte behind the identifier: nine letters of GenParams and its zero.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 10, out.begin() + 12), c.bytes) << c.lc;
  }
}

TEST(SorSupParams, SevenTexts)
{
  for (uint16_t revision : {uint16_t(100), uint16_t(200)}) {
    TSorBlockSupplierParameters s;
    const auto bytes = SorTestSupParams(revision);
    EXPECT_EQ(ReadBlock(s, bytes, revision), SorStatusOk);
    EXPECT_STREQ(s.SN.c_str(), "Makerly");
    EXPECT_STREQ(s.OT.c_str(), "[X1.0] note");
    EXPECT_EQ(WriteBlock(s, revision), bytes);
  }
  // A fresh block still writes seven texts of one blank each, so the count of strings a reader
  // expects stays right.
  TSorBlockSupplierParameters fresh;
  SorTestBytes expected;
  expected.Str("SupParams");
  for (int i = 0; i < 7; ++i)
    expected.Str(" ");
  EXPECT_EQ(WriteBlock(fresh, 200), expected.bytes);
}

TEST(SorBlockHeader, RevisionBeyondIssueTwoIsSkippedAndLogged)
{
  // Static, because a lambda passed as a plain function pointer cannot capture a local variable.
  static std::string logged;
  SetSorLog([](void*, char source, char kind, const char* tag,
               const char* text) { logged = std::string(1, source) + kind + "|" + tag + "|" + text; },
            nullptr);
  TSorBlockSupplierParameters s;
  const auto bytes = SorTestSupParams(200);
  // A skipped block is not an error of the stream: the status stays good, the fields keep their
  // defaults, and the log line is the only trace of it.
  EXPECT_EQ(ReadBlock(s, bytes, 300), SorStatusOk);
  EXPECT_STREQ(s.SN.c_str(), " ");
  EXPECT_EQ(logged, "DE|SupParams|read error: RevNo=300 > 209");
  // The log hook is global. Taking it out keeps later reads and later tests from calling into this
  // lambda.
  SetSorLog(nullptr, nullptr);
  // Revisions 200 to 299 are all issue 2.
  EXPECT_EQ(ReadBlock(s, bytes, 299), SorStatusOk);
  EXPECT_STREQ(s.SN.c_str(), "Makerly");
}

TEST(SorFxdParams, BothIssuesRoundTrip)
{
  for (uint16_t revision : {uint16_t(100), uint16_t(200)}) {
    TSorBlockFixedParameters f;
    const auto bytes = SorTestFxdParams(revision, 1234);
    ASSERT_EQ(ReadBlock(f, bytes, revision), SorStatusOk);
    EXPECT_EQ(f.TPW, 1);
    // Stops the test here on a wrong size, since the next line indexes the vector.
    ASSERT_EQ(f.NPPW.size(), 1u);
    EXPECT_EQ(f.NPPW[0], 1234);
    EXPECT_EQ(f.GI, 146800);
    // AT exists only from issue 2 on; at issue 1 it keeps its default of 0.
    EXPECT_EQ(f.AT, revision >= 200 ? 30 : 0);
    EXPECT_STREQ(f.TT.c_str(), "ST");
    EXPECT_EQ(WriteBlock(f, revision), bytes) << revision;
  }
}

TEST(SorFxdParams, NegativeGroupCountFailsTheAllocation)
{
  auto bytes = SorTestFxdParams(200, 10);
  // TPW stands behind the identifier, DTS, UD, AW, AO and AOD.
  const size_t at = 10 + 4 + 2 + 2 + 4 + 4;
  // Both bytes at offset 26 set to 0xFF make the 16-bit TPW -1. Taken as an array size this
  // becomes huge, and the expected exception is bad_alloc; a vector resized to such a count would
  // throw length_error instead.
  bytes[at] = 0xFF;
  bytes[at + 1] = 0xFF;
  TSorBlockFixedParameters f;
  EXPECT_THROW(ReadBlock(f, bytes, 200), std::bad_alloc);
}

TEST(SorFxdParams, TruncatedBlockKeepsUnreadFields)
{
  auto bytes = SorTestFxdParams(200, 10);
  bytes.resize(bytes.size() - 20);
  TSorBlockFixedParameters f;
  // A marker in the last part of the block. The missing 20 bytes include WC[3], so 99 must still
  // be there, while GI lies before the cut and is read normally.
  f.WC[3] = 99;
  EXPECT_EQ(ReadBlock(f, bytes, 200), SorStatusEndOfData);
  EXPECT_EQ(f.GI, 146800);
  EXPECT_EQ(f.WC[3], 99);
}

namespace {
// Two groups with easy numbers: 1000 points 2 apart cover times 0 to 2000, then 500 points 4 apart
// cover 2000 to 4000. AO and FPO are zero so that the axis starts at 0.
void TwoGroups(TSorBlockFixedParameters& f)
{
  f.SetPulseWidthsCount(2);
  f.PWU = {100, 1000};
  f.DS = {20000, 40000};
  f.NPPW = {1000, 500};
  f.AO = 0;
  f.FPO = 0;
}
}  // namespace

TEST(SorFxdParams, TimeBase)
{
  TSorBlockFixedParameters f;
  TwoGroups(f);
  struct {
    int32_t point;
    // Point 1200 lies 200 points into the second group: 2000 + 200 * 4 = 2800. Point 5000 is past
    // the end and gets the end time, 4000.
    double time;
  } points[] = {{0, 0}, {1000, 2000}, {1200, 2800}, {1500, 4000}, {5000, 4000}, {999, 1998}};
  for (const auto& c : points)
    EXPECT_DOUBLE_EQ(f.PointToTime(c.point), c.time) << c.point;
  struct {
    double time;
    // The way back: 2800 is 800 into the second group, so 1000 + 800 / 4 = 1200. A time before the
    // start gives -1, not the -0.5 that extending the first group would give, and one past the end
    // gives the point count.
    double point;
  } times[] = {{2800, 1200}, {-1, -1}, {4001, 1500}, {1000, 500}, {4000, 1500}, {0, 0}};
  for (const auto& c : times)
    EXPECT_DOUBLE_EQ(f.TimeToPoint(c.time), c.point) << c.time;
  EXPECT_EQ(f.GetPointsCount(), 1500);
  // Times outside the trace take the width of the nearest group. The border time 2000 already
  // belongs to the second group.
  EXPECT_EQ(f.GetPulseWidthAtTime(-50), 100);
  EXPECT_EQ(f.GetPulseWidthAtTime(1999), 100);
  EXPECT_EQ(f.GetPulseWidthAtTime(2000), 1000);
  EXPECT_EQ(f.GetPulseWidthAtTime(9999), 1000);
}

namespace {
// Layouts as files give them: two groups, a group of no points, a group
// that counts back, no groups.
const struct {
  // In the third layout the middle group of -250 points never holds a point but moves the time
  // back. Point 400 starts the walk at -50 + 800 - 1000 = -250 and stands 250 points into the last
  // group, so its time is 0.
  std::vector<int32_t> ds, nppw;
  int32_t ao;
} TimeLayouts[] = {{{20000, 40000}, {1000, 500}, 0},
                   {{20000, 30000, 40000}, {300, 0, 200}, 700},
                   {{20000, 40000, 10000}, {400, -250, 300}, -50},
                   {{-30000, 20000}, {200, 100}, 10},
                   {{}, {}, 25}};

void SetLayout(TSorBlockFixedParameters& f, const std::vector<int32_t>& ds, const std::vector<int32_t>& nppw,
               int32_t ao)
{
  // The count is set first so that it agrees with the vectors assigned next. PWU is left alone, as
  // the walk below does not use it.
  f.SetPulseWidthsCount(static_cast<int32_t>(nppw.size()));
  f.DS = ds;
  f.NPPW = nppw;
  f.AO = ao;
}

// The time base as a walk over the groups for every point.
double WalkedPointTime(const TSorBlockFixedParameters& f, int32_t i)
{
  // A nonzero AO is the start time itself; only when it is 0 does the axis start at minus FPO.
  double t = f.AO != 0 ? f.AO : -static_cast<double>(f.FPO);
  // A group with a negative count makes the rest larger again, and 64 bits leave room for that
  // even near INT32_MAX.
  int64_t rest = i;
  for (size_t g = 0; g < f.NPPW.size(); ++g) {
    // Points below 0 end here in a first group with a positive count and extend it backwards:
    // point -60 at spacing 2 lies 120 before the start. A group of no points is passed over.
    if (rest < f.NPPW[g])
      return t + f.DS[g] / 10000.0 * static_cast<double>(rest);
    // The order of the division, product and sum matters: the results are compared bit by bit, and
    // regrouping them can change the last bit.
    t = t + f.DS[g] / 10000.0 * f.NPPW[g];
    rest = rest - f.NPPW[g];
  }
  // Points past the last group share the end time; with no groups at all, each point gets the
  // start time.
  return t;
}

// Stricter than ==, which would accept 0.0 for -0.0.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

TEST(SorFxdParams, PointTimesInAnyOrderAreTheWalkedOnesBitForBit)
{
  // Upwards as the loops go, downwards, and jumping across groups.
  std::vector<int32_t> order;
  for (int32_t i = -60; i < 1600; ++i)
    order.push_back(i);
  for (int32_t i = 1600; i >= -60; --i)
    order.push_back(i);
  // Includes both sides of a group border (299 and 300), the last point of the first layout (1499)
  // and the ends of the int32 range.
  for (int32_t i : {5, 1499, -3, 350, 349, 300, 299, 700, 0, INT32_MAX, INT32_MIN, 150})
    order.push_back(i);
  for (const auto& l : TimeLayouts) {
    TSorBlockFixedParameters f;
    SetLayout(f, l.ds, l.nppw, l.ao);
    // One object answers the whole order, so anything it remembers from one point must not spoil
    // the next, even after a jump backwards.
    SorPointTimes times(f);
    for (int32_t i : order) {
      SCOPED_TRACE(testing::Message() << l.nppw.size() << " groups, point " << i);
      const double walked = WalkedPointTime(f, i);
      EXPECT_TRUE(SameBits(f.PointToTime(i), walked)) << f.PointToTime(i) << " " << walked;
      EXPECT_TRUE(SameBits(times.At(i), walked)) << times.At(i) << " " << walked;
    }
  }
}

TEST(SorFxdParams, SumsOfPointTimesAsThePlainSums)
{
  // Ranges before, across and past the groups.
  const struct {
    // The end is not part of the range: {0, 1} is one point. The last two ranges, {500, 500} and
    // {7, 3}, are empty.
    int64_t first, end;
  } ranges[] = {{0, 1}, {0, 1500}, {-40, 60}, {990, 1010}, {150, 900}, {1400, 4000}, {-300, -100}, {500, 500}, {7, 3}};
  for (const auto& l : TimeLayouts) {
    TSorBlockFixedParameters f;
    SetLayout(f, l.ds, l.nppw, l.ao);
    for (const auto& r : ranges) {
      SCOPED_TRACE(testing::Message() << l.nppw.size() << " groups, " << r.first << ".." << r.end);
      double sum = 0, squares = 0;
      for (int64_t i = r.first; i < r.end; ++i) {
        const double t = f.PointToTime(static_cast<int32_t>(i));
        sum += t;
        squares += t * t;
      }
      // Starting at -1 proves that both results are set even for an empty range, where they must
      // be 0.
      double wholeSum = -1, wholeSquares = -1;
      f.SumPointTimes(r.first, r.end, wholeSum, wholeSquares);
      // Sums built in another order round differently, so the tolerance grows with the size of the
      // sum. The added 1 keeps it above zero when the sum is 0.
      EXPECT_NEAR(wholeSum, sum, 1e-9 * (1 + std::fabs(sum)));
      EXPECT_NEAR(wholeSquares, squares, 1e-9 * (1 + squares));
    }
  }
}

TEST(SorFxdParams, StartTimeAndSpacing)
{
  TSorBlockFixedParameters f;
  f.AO = 0;
  // With AO at 0 the start is -1500; once AO is 300, FPO no longer counts.
  f.FPO = 1500;
  EXPECT_DOUBLE_EQ(f.PointToTime(0), -1500);
  f.AO = 300;
  EXPECT_DOUBLE_EQ(f.PointToTime(0), 300);
  f.GI = 146800;
  f.DS[0] = 20000;
  // GI holds the index times 100000, so 146800 is 1.468. The spacing below divides by it and
  // scales with DS, giving about 4.084e-5.
  EXPECT_DOUBLE_EQ(f.GetGroupIndex(), 1.468);
  EXPECT_DOUBLE_EQ(f.GetPointSpacing(), 299792.5 / (146800 * 0.00001) * (20000 / 10000.0) * 1e-10);
  TSorBlockFixedParameters none;
  // With no groups there is nothing to index, so both calls must answer 0 rather than touch an
  // empty array.
  none.SetPulseWidthsCount(0);
  EXPECT_EQ(none.GetPulseWidthAtTime(0), 0);
  EXPECT_DOUBLE_EQ(none.TimeToPoint(0), 0);
}

TEST(SorFxdParams, DateText)
{
  setenv("TZ", "UTC", 1);
  // A changed TZ takes effect for certain only after tzset, so the two calls go together each
  // time.
  tzset();
  EXPECT_STREQ(FormatDateTime(0).c_str(), "01.01.1970   00:00:00");
  EXPECT_STREQ(FormatDateTime(1700000000).c_str(), "14.11.2023   22:13:20");
  // The sign in a POSIX zone text is reversed: CET-1 lies one hour ahead of UTC, so time 0 reads
  // 01:00.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_STREQ(FormatDateTime(0).c_str(), "01.01.1970   01:00:00");
  const uint32_t utc = UtcTimeNow();
  const int64_t local = LocalTimeNow();
  // Two seconds of slack, because the clock is read twice and may tick between the calls.
  EXPECT_NEAR(static_cast<double>(local - utc), 3600.0, 2.0);
  unsetenv("TZ");
  tzset();
}

TEST(SorKeyEvents, ReadWriteBothIssues)
{
  for (uint16_t revision : {uint16_t(100), uint16_t(200)}) {
    TSorBlockKeyEvents k;
    const auto bytes = SorTestKeyEvents(revision, 3);
    ASSERT_EQ(ReadBlock(k, bytes, revision), SorStatusOk);
    ASSERT_EQ(k.TNKE, 3);
    ASSERT_EQ(k.Events.Count(), 3);
    const TSorBlockKeyEvents1E* e = k.Events.At(1);
    EXPECT_EQ(e->EPT, 2000);
    EXPECT_EQ(e->EL, -149);
    // ReadLoss holds the loss as it came from the file, here equal to EL since nothing has changed
    // the event.
    EXPECT_EQ(e->ReadLoss, -149);
    EXPECT_STREQ(e->EC.c_str(), "1F9999");
    // ML4 is stored only from issue 2 on and stays 0 at issue 1.
    EXPECT_EQ(e->ML4, revision >= 200 ? 2004 : 0);
    EXPECT_EQ(k.ORL, 32000);
    EXPECT_EQ(WriteBlock(k, revision), bytes) << revision;
  }
}

TEST(SorKeyEvents, NoEvents)
{
  TSorBlockKeyEvents k;
  const auto bytes = SorTestKeyEvents(200, 0);
  ASSERT_EQ(ReadBlock(k, bytes, 200), SorStatusOk);
  EXPECT_EQ(k.Events.Count(), 0);
  EXPECT_EQ(WriteBlock(k, 200), bytes);
  // Without events the block is 34 bytes: the identifier, the two-byte count and 22 bytes of
  // closing fields, which are still written.
  EXPECT_EQ(bytes.size(), 10u + 2 + 22);
}

TEST(SorKeyEvents, EventCodeIsSixBytes)
{
  TSorBlockKeyEvents k;
  k.Events.Add(new TSorBlockKeyEvents1E());
  // The count is a field of its own beside the list, and the test sets it to match the one event
  // added.
  k.TNKE = 1;
  struct {
    const char* code;
    std::vector<uint8_t> bytes;
  } cases[] = {{"1F9999LONG", {'1', 'F', '9', '9', '9', '9'}}, {"0R", {'0', 'R', 0, 0, 0, 0}}};
  for (const auto& c : cases) {
    k.Events.At(0)->EC = c.code;
    // At issue 1 this block starts without an identifier, so the code begins at 2 + 2 + 4 + 2 + 2
    // + 4 = 16. Longer codes are cut to six bytes and shorter ones filled with zeros.
    const auto out = WriteBlock(k, 100);
    // Issue 1: TNKE, EN, EPT, ACI, EL, ER before the code.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.begin() + 22), c.bytes) << c.code;
  }
}

TEST(SorKeyEvents, NegativeCountAbortsTheRead)
{
  SorTestBytes b;
  b.Str("KeyEvents").I16(-1);
  TSorBlockKeyEvents k;
  // The exception is a plain int, so a handler for std::exception would not catch it.
  EXPECT_THROW(ReadBlock(k, b.bytes, 200), int);
}

TEST(SorKeyEvents, HostileCountMakesNoEventsBeyondTheData)
{
  auto bytes = SorTestKeyEvents(200, 2);
  // The count is stored low byte first, so FF 7F reads as 32767. The read must stop with the data
  // and then set TNKE down to the events it made.
  bytes[10] = 0xFF;  // TNKE 32767
  bytes[11] = 0x7F;
  TSorBlockKeyEvents k;
  EXPECT_EQ(ReadBlock(k, bytes, 200), SorStatusEndOfData);
  // The two real events and the one the data ran out in.
  EXPECT_EQ(k.Events.Count(), 3);
  EXPECT_EQ(k.TNKE, 3);
  EXPECT_EQ(k.Events.At(1)->EPT, 2000);
}

TEST(SorLnkParams, LandmarksAndNumbers)
{
  TSorBlockLinkParameters l;
  EXPECT_TRUE(l.IsEmpty());
  const auto bytes = SorTestLnkParams(200, 2);
  ASSERT_EQ(ReadBlock(l, bytes, 200), SorStatusOk);
  EXPECT_FALSE(l.IsEmpty());
  ASSERT_EQ(l.Landmarks.Count(), 2);
  // The numbers as read are kept in a list beside the landmarks, in file order.
  EXPECT_EQ(l.ReadLandmarkNumbers, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(l.Landmarks.At(1)->LML, 5000);
  EXPECT_STREQ(l.Landmarks.At(0)->USML.c_str(), "MT");
  EXPECT_EQ(WriteBlock(l, 200), bytes);
  // All landmark fields at every revision.
  TSorBlockLinkParameters one;
  ASSERT_EQ(ReadBlock(one, SorTestLnkParams(100, 2), 100), SorStatusOk);
  EXPECT_EQ(one.Landmarks.At(0)->MFDL, 9);
}

TEST(SorLnkParams, DefaultLandmarkCode)
{
  TSorBlockLinkParameters l;
  l.Landmarks.Add(new TSorBlockLinkParamLandmark());
  l.TNL = 1;
  // The code starts at 10 + 2 + 2 = 14 and takes two bytes, so the default of one character is
  // followed by a zero.
  const auto out = WriteBlock(l, 200);
  // Identifier, TNL, LMN, then the code.
  EXPECT_EQ(out[14], '?');
  EXPECT_EQ(out[15], 0);
}

TEST(SorLnkParams, NegativeCountFailsTheAllocation)
{
  SorTestBytes b;
  b.Str("LnkParams").I16(-3);
  TSorBlockLinkParameters l;
  // Unlike the key events, which throw an int for a negative count, this block fails with
  // bad_alloc.
  EXPECT_THROW(ReadBlock(l, b.bytes, 200), std::bad_alloc);
}

TEST(SorDataPts, LevelsOfEachTraceKind)
{
  TSorBlockDataPoints d;
  d.FirstGroup()->Points = {20000, 0, 65535};
  d.FirstGroup()->SF = 1000;
  // Assigning Points or SF directly does not refresh the levels; they have to be computed again
  // before GetLevel is asked.
  d.ComputeLevels();
  EXPECT_FLOAT_EQ(d.GetLevel(0), -20.0f);
  // Level = -point * SF * 1e-6, worked out in double and rounded to float once, hence the exact
  // comparison.
  EXPECT_EQ(d.GetLevel(0), static_cast<float>(-20000 * 1000 * 1e-6));
  EXPECT_EQ(d.GetLevel(1), 0.0f);
  // An index outside the points gives the fixed level -65.5 rather than an error.
  EXPECT_EQ(d.GetLevel(-1), -65.5f);
  EXPECT_EQ(d.GetLevel(3), -65.5f);
  // Changing the kind computes the levels again by itself. Temperature drops the minus sign, so
  // 20000 becomes +20.
  d.SetTraceKind(SorTraceTemperature);
  EXPECT_FLOAT_EQ(d.GetLevel(0), 20.0f);
  EXPECT_EQ(d.Levels.size(), 3u);
  // Temperature points are signed: 65535 is -1 raw, -0.001 at SF 1000.
  EXPECT_FLOAT_EQ(d.GetLevel(2), -0.001f);
  // A negative scale factor counts as signed.
  d.FirstGroup()->SF = -1000;
  d.SetTraceKind(SorTraceReflectogram);
  EXPECT_FLOAT_EQ(d.GetLevel(0), 20.0f);
}

TEST(SorDataPts, GroupCountsAndLimits)
{
  struct Case {
    int16_t tsf;
    std::vector<int32_t> groups;
    int32_t expectedGroups;
  } cases[] = {{0, {5}, 1}, {1, {5}, 1}, {2, {5, 3}, 2}};
  for (const Case& c : cases) {
    auto bytes = SorTestDataPts(200, c.groups);
    // TSF stands at offset 12, behind the eight bytes of the identifier and the four of TNDP. A
    // value of 0 is still read as one group.
    bytes[12] = static_cast<uint8_t>(c.tsf);
    TSorBlockDataPoints d;
    ASSERT_EQ(ReadBlock(d, bytes, 200), SorStatusOk) << c.tsf;
    EXPECT_EQ(d.Groups.Count(), c.expectedGroups) << c.tsf;
    // Only the first group gives levels: counts of 5 and 3 make 5 of them.
    EXPECT_EQ(d.Levels.size(), static_cast<size_t>(c.groups[0])) << c.tsf;
  }
}

TEST(SorDataPts, PointCountLimit)
{
  SorTestBytes ok;
  ok.Str("DataPts").I32(1000000).I16(1).I32(1000000).I16(1000);
  TSorBlockDataPoints d;
  // Exactly the limit is accepted; the data then runs out, and nothing is
  // allocated for samples that are not there.
  EXPECT_EQ(ReadBlock(d, ok.bytes, 200), SorStatusEndOfData);
  EXPECT_EQ(d.FirstGroup()->Count(), 0);
  EXPECT_EQ(d.FirstGroup()->Points.capacity(), 0u);
  for (int32_t bad : {1000001, -1}) {
    SorTestBytes b;
    b.Str("DataPts").I32(1).I16(1).I32(bad).I16(1000);
    TSorBlockDataPoints e;
    EXPECT_THROW(ReadBlock(e, b.bytes, 200), int) << bad;
  }
}

// The writer holds to the reader's limit: a trace of exactly the limit is
// written and read back; one point more is refused with its reason, in
// memory and on disk, where the file it would have replaced stays.
TEST(SorDataPts, WriterKeepsToTheReadersPointLimit)
{
  for (int32_t points : {SorMaxGroupPoints, SorMaxGroupPoints + 1}) {
    TSorData trace;
    trace.FixedParameters->SetPulseWidthsCount(1);
    // The group count and the samples get the same number, so the limit is all that separates the
    // two passes.
    trace.FixedParameters->NPPW[0] = points;
    trace.DataPoints->FirstGroup()->Points.assign(static_cast<size_t>(points), 1234);
    TSorFile out("mw");
    trace.Write(out);
    if (points <= SorMaxGroupPoints) {
      ASSERT_EQ(out.GetStatus(), SorStatusOk);
      TSorFile in("m");
      in.LoadView(out.GetBufferSize(), out.GetBuffer());
      TSorData back;
      back.Read(in);
      EXPECT_EQ(in.GetStatus(), SorStatusOk);
      EXPECT_EQ(back.DataPoints->GetPointsCount(), points);
      continue;
    }
    EXPECT_EQ(out.GetStatus(), SorStatusWriteError);
    // A refused trace leaves no partial bytes in the stream.
    EXPECT_EQ(out.GetBufferSize(), 0);
    EXPECT_NE(out.GetFailureText().find("1000001 points in a group, more than the 1000000"), std::string::npos)
        << out.GetFailureText();

    SorTestFolder folder;
    const auto path = folder.Path() / "kept.sor";
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the trace is written.
    std::ofstream(path, std::ios::binary) << "old";
    std::string why;
    EXPECT_EQ(trace.WriteToFile(path.c_str(), "wb", why), SorStatusWriteError);
    EXPECT_NE(why.find("more than the 1000000"), std::string::npos) << why;
    std::ifstream kept(path, std::ios::binary);
    // Opening the path for writing at once would have emptied it; the old text shows that the
    // refusal comes first.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  }
}

// A group cut off by the end holds the samples that are there, from memory
// and from disk alike.
TEST(SorDataPts, SamplesCutByTheEndKeepWhatWasRead)
{
  auto bytes = SorTestDataPts(200, {10});
  // Ten samples take 20 bytes and 13 remain, which is six whole samples and one odd byte that is
  // dropped. The sixth sample is 1000 + 5 * 7 = 1035.
  bytes.resize(bytes.size() - 7);  // three and a half samples missing
  TSorBlockDataPoints d;
  EXPECT_EQ(ReadBlock(d, bytes, 200), SorStatusEndOfData);
  ASSERT_EQ(d.FirstGroup()->Count(), 6);
  EXPECT_EQ(d.FirstGroup()->Points[5], 1035);
  EXPECT_EQ(d.Levels.size(), 6u);

  SorTestFolder folder;
  const auto path = folder.Path() / "cut.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TSorFile disk("rb", path.c_str());
  TSorBlockDataPoints fromDisk;
  fromDisk.Read(disk, 200);
  EXPECT_EQ(disk.GetStatus(), SorStatusEndOfData);
  EXPECT_EQ(fromDisk.FirstGroup()->Points, d.FirstGroup()->Points);
}

TEST(SorDataPts, HostileGroupCountMakesNoGroupsBeyondTheData)
{
  auto bytes = SorTestDataPts(200, {4, 4});
  bytes[12] = 0xFF;  // TSF 32767
  bytes[13] = 0x7F;
  TSorBlockDataPoints d;
  EXPECT_EQ(ReadBlock(d, bytes, 200), SorStatusEndOfData);
  // At most one group is begun after the two real ones, however large the claimed count.
  EXPECT_LE(d.Groups.Count(), 3);
  EXPECT_EQ(d.Groups.At(1)->Points[3], 6000 + 21);
}

// Groups beyond the first are kept and written back (not dropped).
TEST(SorDataPts, EveryGroupIsWrittenBack)
{
  const auto bytes = SorTestDataPts(200, {6, 3, 2});
  TSorBlockDataPoints d;
  ASSERT_EQ(ReadBlock(d, bytes, 200), SorStatusOk);
  EXPECT_EQ(WriteBlock(d, 200), bytes);
  const auto single = SorTestDataPts(100, {6});
  TSorBlockDataPoints s;
  ASSERT_EQ(ReadBlock(s, single, 100), SorStatusOk);
  EXPECT_EQ(WriteBlock(s, 100), single);
}

TEST(SorDataPts, Statistics)
{
  TSorBlockDataPoints d;
  d.FirstGroup()->Points = {1000, 3000, 500, 3000, 500, 2000};
  d.ComputeLevels();
  float lo = 0, hi = 0;
  int32_t loAt = -1, hiAt = -1;
  d.FindMinMax(6, lo, loAt, hi, hiAt);
  EXPECT_FLOAT_EQ(lo, -3.0f);
  EXPECT_EQ(loAt, 1);  // ties keep the first
  EXPECT_FLOAT_EQ(hi, -0.5f);
  EXPECT_EQ(hiAt, 2);
  EXPECT_FLOAT_EQ(d.GetMinLevel(), -3.0f);
  // The end is left out: points 2, 3 and 4 give -4 / 3, while taking in point 5 as well would give
  // -1.5. The positions returned count from the start of the trace, not of the range.
  const float mean = d.RangeStatistics(2, 5, lo, loAt, hi, hiAt);
  EXPECT_FLOAT_EQ(mean, (-0.5f + -3.0f + -0.5f) / 3.0f);
  EXPECT_EQ(loAt, 3);
  EXPECT_EQ(hiAt, 2);
  // Equal bounds stand for that one point, so the mean never divides by zero.
  const float single = d.RangeStatistics(4, 4, lo, loAt, hi, hiAt);
  EXPECT_FLOAT_EQ(single, -0.5f);
  EXPECT_EQ(loAt, 4);
  EXPECT_EQ(hiAt, 4);
  TSorBlockDataPoints empty;
  EXPECT_FLOAT_EQ(empty.GetMinLevel(), -65.5f);
}

TEST(SorCksum, ValueIsTheCrcBeforeIt)
{
  TSorFile f("mw");
  f.WriteFixedString("abc", 3, true);
  TSorBlockCRC c;
  // The block computes its value from what the stream already holds, so it has to be written after
  // the bytes it covers.
  c.Write(f, 200);
  const uint8_t* b = f.GetBuffer();
  ASSERT_EQ(f.GetBufferSize(), 3 + 6 + 2);
  // Nine bytes are covered: the three before the block and its own six-byte identifier, but not
  // the value itself.
  const uint16_t expected = SorCrc16(0xFFFF, b, 9);
  EXPECT_EQ(c.Value, expected);
  EXPECT_EQ(b[9] | (b[10] << 8), expected);
  EXPECT_EQ(c.GetSize(), 8);
}

TEST(SorSpecial, KeepsBytesAndShrinksToWhatIsThere)
{
  const std::vector<uint8_t> data = {'X', 'y', 0, 1, 2, 3, 4};
  TSorBlockSpecial s(TString("Xy"), 200, 7);
  EXPECT_EQ(ReadBlock(s, data, 200), SorStatusOk);
  // Data includes the identifier, which is why writing it back gives the same seven bytes with
  // nothing put in front.
  EXPECT_EQ(s.Data, data);
  EXPECT_EQ(WriteBlock(s, 200), data);
  // A claim far beyond the data allocates only what is there.
  TSorBlockSpecial big(TString("Xy"), 200, 0x7FFFFFFF);
  EXPECT_EQ(ReadBlock(big, data, 200), SorStatusEndOfData);
  // Size is corrected to the bytes found, so a later write does not repeat the false claim.
  EXPECT_EQ(big.Size, 7);
  EXPECT_EQ(big.Data, data);
  TSorBlockSpecial none(TString("Z"), 200, 0);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_TRUE(WriteBlock(none, 200).empty());
}
