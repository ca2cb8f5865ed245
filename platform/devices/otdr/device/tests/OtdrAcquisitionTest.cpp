// Plan upload, start, cycles, block and accumulator reads of the simulated
// acquisition.
#include <cmath>

#include "OtdrHost.h"

namespace {

// Data memory address of the plan. CommandsMayArriveInPieces reads word kPlan + 1 back and finds
// plan word 1, the segment count.
constexpr uint16_t kPlan = 16128;
// Base word of segment 0. The load commands carry a position and also base plus position, so
// position 100 goes out as the words 100 and 1124, and both must agree with the plan.
constexpr uint16_t kBase = 1024;
constexpr uint16_t kPositions = 7836;  // 10 km at Serial 2 and 25 ns ticks

// Command words go high byte first (1024 is 04 00), while most replies come low byte first and are
// read with Low16.
Bytes Word(uint16_t w) { return {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)}; }

Bytes Cat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The 43-word plan image of one segment.
std::vector<uint16_t> PlanImage(uint16_t positions, uint16_t shotsPerCycle, uint16_t pulseTicks)
{
  std::vector<uint16_t> w(43, 0);
  // The segment count. ReadsResolveAgainstTheSegmentOfTheLastOverloadStep raises it to 2 and so
  // brings the second entry into use.
  w[1] = 1;
  for (int i = 0; i < 5; ++i) {
    // Five entries of six words start at words 2, 8, 14, 20 and 26. The last one ends at word 31,
    // so the words from 32 on lie behind the table.
    uint16_t* s = &w[2 + 6 * i];
    // Entry i gets the overload code pair (4 + i, 4 + i). The command 12 05 05 therefore selects
    // segment 1, and 12 04 04 selects segment 0.
    s[0] = static_cast<uint16_t>(4 + i);
    s[2] = static_cast<uint16_t>(4 + i);
    s[3] = 8192;
    s[4] = 2;
    s[5] = 1;
  }
  // Entry 0 gets its own base and length here. The others keep base 8192 and 2 positions, which a
  // test with a second segment has to override.
  w[2 + 1] = 0;
  w[2 + 3] = kBase;
  w[2 + 4] = positions;
  w[2 + 5] = positions / 2;
  w[32] = 2;
  // 0 ticks gives a dark plan, in which even the near positions show just the dark level.
  w[33] = pulseTicks;
  w[34] = shotsPerCycle;
  return w;
}

// Leaves the plan in data memory without reading anything, since the upload is not answered. The
// device does not run it until 0x91 has been sent and has answered 0x07.
void UploadPlan(OtdrHost& host, const std::vector<uint16_t>& words)
{
  // Level 0 gets one 0x32 command a word. The address set by 0x10 advances after each word, so it
  // is sent once.
  if (host.Device().ProtocolLevel() == 0) {
    Bytes b = Cat({{0x10}, Word(kPlan)});
    for (uint16_t v : words)
      b = Cat({b, {0x32}, Word(v)});
    host.Write(b);
    return;
  }
  // 0x80 selects a write to data memory. Address, word count and words follow, so 43 words make 6
  // + 86 = 92 bytes. The count must match the words sent, because the device takes that many
  // before it looks for a new command.
  Bytes b = Cat({{0x20, 0x80}, Word(kPlan), Word(static_cast<uint16_t>(words.size()))});
  for (uint16_t v : words)
    b = Cat({b, Word(v)});
  host.Write(b);
}

// The cycle command of levels 0..2 for `cycles` cycles.
Bytes Cycle(uint16_t cycles) { return Cat({{0x8F, 0x01, 0x01}, Word(cycles)}); }

// Ten command bytes; a negative shift goes as two's complement, -2 as FE. The top bits of
// countWord choose the reply form: none or 0xC000 gives three bytes a point, 0x8000 gives four,
// and 0x4000 selects the overload-coded form, which needs a threshold word appended by the caller.
Bytes BlockLoad(int8_t shift, uint16_t position, uint16_t step, uint16_t countWord)
{
  return Cat(
      {{0x76, static_cast<uint8_t>(shift)}, Word(position), Word(kBase + position), Word(step), Word(countWord)});
}

// Points are low byte first: 34 12 01 at width 3 gives 0x11234. The reply is indexed unchecked, so
// callers assert its size before they come here.
std::vector<uint32_t> Points(const Bytes& r, size_t count, size_t width)
{
  std::vector<uint32_t> v;
  for (size_t i = 0; i < count; ++i) {
    uint32_t x = 0;
    for (size_t b = 0; b < width; ++b)
      x |= static_cast<uint32_t>(r[width * i + b]) << (8 * b);
    v.push_back(x);
  }
  return v;
}

// Takes the 40-bit counter, low byte first, from the first five bytes. The check word that level 3
// puts behind it is ignored here and compared by the test itself.
int64_t Counter(const Bytes& r)
{
  int64_t v = 0;
  for (int i = 0; i < 5; ++i)
    v |= static_cast<int64_t>(r[i]) << (8 * i);
  return v;
}

// Acquire returns with the cycle still pending and its done signal unread. A test must read that
// signal (two bytes, or one at level 0) before the next exchange, or it would be taken for the
// start of the following reply.
class OtdrAcquisition : public ::testing::Test {
protected:
  // Uploads and starts a lit plan and runs 64 cycles of 16 shots.
  void Acquire(OtdrHost& host)
  {
    UploadPlan(host, PlanImage(kPositions, 16, 4));
    // A failed assertion leaves just this helper; the calling test carries on.
    ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
    host.Write({0x85, 0x0A, 0x00});
    // 64 cycles of 16 shots make 1024 shots, the factor in the full-scale value 4095 x 1024 used
    // below.
    host.Write(Cycle(64));
  }
};

TEST_F(OtdrAcquisition, StartWithoutAPlanIsRefused)
{
  OtdrHost host;
  EXPECT_EQ(host.Exchange({0x91}, 1), Bytes{0x00});
}

TEST_F(OtdrAcquisition, CycleDoneWordComesWhenTheShotsHaveTakenTheirTime)
{
  OtdrHost host;
  Acquire(host);
  uint64_t before = host.Clock().TickMs();
  // The empty command sends nothing; the read alone waits for the done word and moves the manual
  // clock. The start time is taken after Acquire, so the upload's line time does not count.
  EXPECT_EQ(host.Exchange({}, 2), (Bytes{0x00, 0x00}));
  // 1024 shots of two pulses, each period about 98 us + 2 us.
  uint64_t spent = host.Clock().TickMs() - before;
  // 1024 x 2 x 100 us = 204.8 ms, which lies inside the window.
  EXPECT_GE(spent, 190u);
  EXPECT_LE(spent, 220u);
  EXPECT_EQ(host.Device().ShotCount(), 1024);
}

TEST_F(OtdrAcquisition, DecimatingBlockShowsBackscatterAboveTheDarkEnd)
{
  OtdrHost host;
  Acquire(host);
  // The done word goes first; left unread, it would shift both block replies by two bytes.
  ASSERT_EQ(host.Read(2).size(), 2u);
  Bytes near = host.Exchange(BlockLoad(0, 100, 1, 100), 302);
  Bytes far = host.Exchange(BlockLoad(0, 7000, 1, 100), 302);
  ASSERT_EQ(near.size(), 302u);
  ASSERT_EQ(far.size(), 302u);
  // The trailer counts the third byte of a point with weight 1, not 65536: a point 34 12 01 adds
  // 0x1234 + 1 = 0x1235.
  uint32_t sum = 0;
  for (size_t i = 0; i < 100; ++i)
    sum += near[3 * i] + 256u * near[3 * i + 1] + near[3 * i + 2];
  EXPECT_EQ(Low16(near, 300), sum & 0xFFFF);

  // Light lowers the raw sum, so a level is the distance from full scale as a share of it. A dark
  // point is about 0.95 x 4193280 = 3983616, which gives 0.05.
  const double rawMax = 4095.0 * 1024;
  auto level = [&](const Bytes& r) {
    double s = 0;
    for (uint32_t v : Points(r, 100, 3))
      s += rawMax - v;
    return s / 100 / rawMax;
  };
  // The far end is dark: the level is the dark zero ratio.
  EXPECT_NEAR(level(far), 0.05, 0.001);
  // Near the start the backscatter stands well above it.
  EXPECT_GT(level(near), 0.05 + 0.02);
}

TEST_F(OtdrAcquisition, SummingBlockAddsStepPositions)
{
  OtdrHost host;
  Acquire(host);
  ASSERT_EQ(host.Read(2).size(), 2u);
  // The device's own sums serve as the reference for what the block replies must contain.
  std::vector<int64_t> sums = host.Device().Sums();
  // Point i adds positions 200 + 4i to 203 + 4i, and shift -2 divides the total by four. The reply
  // is 10 x 3 bytes and the trailer.
  Bytes r = host.Exchange(BlockLoad(-2, 200, 4, 0xC000 | 10), 32);
  ASSERT_EQ(r.size(), 32u);
  std::vector<uint32_t> v = Points(r, 10, 3);
  for (size_t i = 0; i < 10; ++i) {
    int64_t expect = 0;
    for (size_t k = 0; k < 4; ++k)
      expect += sums[200 + 4 * i + k];
    EXPECT_EQ(v[i], static_cast<uint32_t>(expect >> 2));
  }
  // Without the shift the full total is sent, here in four-byte points: 10 x 4 + 2 = 42 bytes.
  Bytes wide = host.Exchange(BlockLoad(0, 200, 4, 0x8000 | 10), 42);
  ASSERT_EQ(wide.size(), 42u);
  EXPECT_EQ(Points(wide, 10, 4)[0], static_cast<uint32_t>(sums[200] + sums[201] + sums[202] + sums[203]));
}

TEST_F(OtdrAcquisition, AccumulatorAndSquaredDeviationOfTheDarkEnd)
{
  OtdrHost host;
  Acquire(host);
  ASSERT_EQ(host.Read(2).size(), 2u);
  Bytes x = host.Exchange(Cat({{'x', 0}, Word(7000), Word(kBase + 7000), Word(1), Word(500)}), 5);
  ASSERT_EQ(x.size(), 5u);
  double mean = static_cast<double>(Counter(x)) / 500;
  EXPECT_NEAR(1.0 - mean / (4095.0 * 1024), 0.05, 0.001);
  // The command has room for the low 16 bits of the rounded mean. A mean of 3983616 goes out as
  // 3983616 - 60 x 65536 = 51456.
  auto m = static_cast<uint16_t>(static_cast<int64_t>(mean + 0.5) & 0xFFFF);
  // At this level 'z' repeats the whole range and appends the mean. The counter then holds the
  // squared deviations, so a 500th of it is the variance.
  Bytes z = host.Exchange(Cat({{'z', 0}, Word(7000), Word(kBase + 7000), Word(1), Word(500), Word(m)}), 5);
  ASSERT_EQ(z.size(), 5u);
  // 2 codes a shot over 1024 shots add up to 64 codes.
  EXPECT_NEAR(std::sqrt(static_cast<double>(Counter(z)) / 500), 64.0, 8.0);
}

TEST_F(OtdrAcquisition, LevelThreeAccumulatorsCarryChecksAndTakeTheBareMean)
{
  OtdrHost host(PersonalityWithCode(109));
  UploadPlan(host, PlanImage(kPositions, 16, 4));  // through 0x20, which level 3 also takes
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  // The check word makes the command sum to 0 mod 65536: 0x0101 + 64 = 0x0141, so 0xFEBF is sent.
  uint16_t cycles = 64, sum = static_cast<uint16_t>(0x0101 + cycles);
  EXPECT_EQ(host.Exchange(Cat({{0x8E, 0x01, 0x01}, Word(cycles), Word(static_cast<uint16_t>(-sum))}), 1), Bytes{0x07});
  ASSERT_EQ(host.Read(2).size(), 2u);
  Bytes command = Cat({{'y', 0}, Word(7000), Word(kBase + 7000), Word(1), Word(500)});
  Bytes y = host.Exchange(command, 7);
  ASSERT_EQ(y.size(), 7u);
  // The trailer covers the command as well as the counter: 7000 + 8024 + 1 + 500 = 15525 is added
  // to the two low words and the fifth byte.
  uint16_t k = static_cast<uint16_t>(7000 + kBase + 7000 + 1 + 500);
  EXPECT_EQ(Low16(y, 5), static_cast<uint16_t>(y[4] + Low16(y, 0) + Low16(y, 2) + k));
  double mean = static_cast<double>(Counter(y)) / 500;
  auto m = static_cast<uint16_t>(static_cast<int64_t>(mean + 0.5) & 0xFFFF);
  // The device still holds the range of the 'y' command, so the bare mean is enough. Nothing may
  // be sent between the two, and the trailer now adds m in place of k.
  Bytes z = host.Exchange(Word(m), 7);
  ASSERT_EQ(z.size(), 7u);
  EXPECT_EQ(Low16(z, 5), static_cast<uint16_t>(z[4] + Low16(z, 0) + Low16(z, 2) + m));
  EXPECT_NEAR(std::sqrt(static_cast<double>(Counter(z)) / 500), 64.0, 8.0);
}

TEST_F(OtdrAcquisition, LevelThreeCycleWithAWrongSumIsNotRun)
{
  OtdrHost host(PersonalityWithCode(109));
  UploadPlan(host, PlanImage(kPositions, 16, 4));
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  // 0x0101 + 64 + 0 is not 0 mod 65536, so the answer is 0x00, no done word follows and no shot is
  // counted.
  EXPECT_EQ(host.Exchange(Cat({{0x8E, 0x01, 0x01}, Word(64), Word(0)}), 1), Bytes{0x00});
  EXPECT_TRUE(host.Read(2).empty());
  EXPECT_EQ(host.Device().ShotCount(), 0);
}

TEST_F(OtdrAcquisition, LevelZeroSignalsTheCycleWithOneByteAndAnswersTheRingQuery)
{
  OtdrHost host(PersonalityWithCode(100));
  Acquire(host);
  EXPECT_EQ(host.Read(1), Bytes{0x07});
  EXPECT_EQ(host.Exchange({0x00}, 2), (Bytes{0x00, 0x00}));
  // Without a pending cycle 0x00 is ignored; blocks have no trailer.
  host.Write({0x00});
  // Asks for 32 bytes although 30 are due, so that a trailer would show up. The read ends with the
  // driver's time-out.
  Bytes r = host.Exchange(BlockLoad(0, 100, 1, 10), 32);
  EXPECT_EQ(r.size(), 30u);
}

TEST_F(OtdrAcquisition, LineResetAbortsARunningCycleOnly)
{
  OtdrHost host;
  Acquire(host);
  host.Control(0x8001200B);
  EXPECT_EQ(host.Device().ShotCount(), 0);
  EXPECT_TRUE(host.Read(2).empty());
  // A cycle that has ended keeps its shots, read or not.
  host.Write(Cycle(64));
  // 1000 ms is well beyond the roughly 205 ms the shots take; the cycle ends by the clock alone,
  // without a read.
  host.Clock().Advance(1000);
  host.Control(0x8001200B);
  EXPECT_EQ(host.Device().ShotCount(), 1024);
}

TEST_F(OtdrAcquisition, DarkPlanAndAfterStopLeaveOnlyTheDarkLevel)
{
  OtdrHost host;
  UploadPlan(host, PlanImage(kPositions, 16, 0));
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  host.Write(Cycle(64));
  ASSERT_EQ(host.Read(2).size(), 2u);
  // Position 100 shows backscatter under a lit plan. The tolerance of 500 is about eight times the
  // noise of 64 expected over 1024 shots.
  std::vector<int64_t> sums = host.Device().Sums();
  double dark = 4095.0 * 0.95 * 1024;
  EXPECT_NEAR(static_cast<double>(sums[100]), dark, 500.0);
}

TEST_F(OtdrAcquisition, OverloadCodedLoadSendsRunsForPointsBelowTheThreshold)
{
  OtdrHost host;
  UploadPlan(host, PlanImage(kPositions, 1, 4));
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  host.Write(Cycle(1));
  ASSERT_EQ(host.Read(2).size(), 2u);
  // One shot: the dark level is about 205 codes. Threshold 1000 codes: the
  // dark end goes out as one run.
  auto t = static_cast<uint16_t>(65536 - 4096 + 1000);
  Bytes command = Cat({BlockLoad(0, 7000, 1, 0x4000 | 20), Word(t)});
  Bytes r = host.Exchange(command, 8);
  // A run takes three words: the marker 0xFFFF, the number of points and their sum mod 65536, here
  // 19. Eight bytes are requested to show that nothing follows.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(Low16(r, 0), 0xFFFF);
  EXPECT_EQ(Low16(r, 2), 20);
  EXPECT_EQ(Low16(r, 4), static_cast<uint16_t>(0xFFFF + 20));
  // Threshold 100 codes: every dark point is needed and goes out as its sum.
  t = static_cast<uint16_t>(65536 - 4096 + 100);
  r = host.Exchange(Cat({BlockLoad(0, 7000, 1, 0x4000 | 20), Word(t)}), 42);
  // 20 points of two bytes and the trailer. After a single shot a sum is at most 4095, so it fits
  // a word unshifted.
  ASSERT_EQ(r.size(), 42u);
  std::vector<int64_t> sums = host.Device().Sums();
  EXPECT_EQ(Low16(r, 0), sums[7000]);
}

TEST_F(OtdrAcquisition, NoiseStatisticsOfTheDarkReceiver)
{
  OtdrHost host(PersonalityWithCode(109));
  Bytes r = host.Exchange({0x7C, 0x00, 0x02}, 16);
  ASSERT_EQ(r.size(), 16u);
  // The check starts from the 2 sent in the command and leaves out the reply's first word.
  uint32_t check = 2;
  for (size_t i = 2; i < 14; i += 2)
    check += Low16(r, i);
  EXPECT_EQ(Low16(r, 14), check & 0xFFFF);
  double m = Low16(r, 2) / 16.0;
  // The variance is a 32-bit value, low word first, in units of 1/131072. A deviation of 2 codes
  // gives 4 x 131072, which is 0 in the low word and 8 in the high one.
  double q = (Low16(r, 4) + 65536.0 * Low16(r, 6)) / 131072.0;
  EXPECT_NEAR(1.0 - m / 4095.0, 0.05, 0.001);
  EXPECT_NEAR(std::sqrt(q), 2.0, 0.2);

  Bytes s = host.Exchange({0x7B}, 11);
  ASSERT_EQ(s.size(), 11u);
  double a = s[0] + 256.0 * s[1] + 65536.0 * s[2] + 16777216.0 * s[3];
  // 65520 is 4095 x 16, so this mean carries 16 steps a code, with 16 more fraction bits below
  // them.
  EXPECT_NEAR(1.0 - (a / 65536 - 0.5) / 65520, 0.05, 0.001);
}

TEST_F(OtdrAcquisition, LevelThreeBlockTrailerAddsTheCommandSum)
{
  OtdrHost host(PersonalityWithCode(109));
  UploadPlan(host, PlanImage(kPositions, 16, 4));
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  uint16_t sum = static_cast<uint16_t>(0x0101 + 4);
  ASSERT_EQ(host.Exchange(Cat({{0x8E, 0x01, 0x01}, Word(4), Word(static_cast<uint16_t>(-sum))}), 1), Bytes{0x07});
  ASSERT_EQ(host.Read(2).size(), 2u);
  Bytes command = BlockLoad(-1, 300, 1, 8);
  Bytes r = host.Exchange(command, 26);
  ASSERT_EQ(r.size(), 26u);
  uint32_t data = 0;
  for (size_t i = 0; i < 8; ++i)
    data += r[3 * i] + 256u * r[3 * i + 1] + r[3 * i + 2];
  // Shift -1 enters the sum as the byte 0xFF: 255 + 300 + 1324 + 1 + 8 = 1888.
  uint32_t k = 0xFF + 300 + (kBase + 300) + 1 + 8;
  EXPECT_EQ(Low16(r, 24), (data + k) & 0xFFFF);
}

TEST_F(OtdrAcquisition, ReadsResolveAgainstTheSegmentOfTheLastOverloadStep)
{
  OtdrHost host;
  std::vector<uint16_t> plan = PlanImage(1000, 16, 4);
  // Two segments: 1000 positions at base 1024, then 500 at base 8192.
  plan[1] = 2;
  // Word 12 is the position count of entry 1; its base stays at the 8192 set by PlanImage.
  plan[2 + 6 + 4] = 500;
  UploadPlan(host, plan);
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  host.Write(Cycle(4));
  ASSERT_EQ(host.Read(2).size(), 2u);
  std::vector<int64_t> sums = host.Device().Sums();
  // The segments' sums lie one behind the other, so position 10 of segment 1 is sums[1010].
  ASSERT_EQ(sums.size(), 1500u);
  auto first = [&](const Bytes& r) { return static_cast<int64_t>(r[0] + 256 * r[1] + 65536 * r[2]); };
  // Segment 1's overload code (5, 5); its base word 8192 + 10 is position 1010.
  host.Write({0x12, 0x05, 0x05});
  Bytes r = host.Exchange(Cat({{0x76, 0}, Word(10), Word(8192 + 10), Word(1), Word(1)}), 5);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(first(r), sums[1010]);
  host.Write({0x12, 0x04, 0x04});
  r = host.Exchange(Cat({{0x76, 0}, Word(10), Word(kBase + 10), Word(1), Word(1)}), 5);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(first(r), sums[10]);
}

TEST_F(OtdrAcquisition, CommandsMayArriveInPieces)
{
  OtdrHost host;
  std::vector<uint16_t> plan = PlanImage(kPositions, 16, 4);
  Bytes b = Cat({{0x20, 0x80}, Word(kPlan), Word(43)});
  for (uint16_t v : plan)
    b = Cat({b, Word(v)});
  for (uint8_t byte : b)
    host.Write({byte});
  EXPECT_EQ(host.Device().DmWord(kPlan + 1), 1);
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  // The pieces cut through the arguments too. The lone 0x00 has to count as the high byte of the
  // cycle number, not as a command; 2 cycles of 16 shots give 32.
  host.Write({0x8F});
  host.Write({0x01, 0x01});
  host.Write({0x00});
  host.Write({0x02});
  EXPECT_EQ(host.Read(2).size(), 2u);
  EXPECT_EQ(host.Device().ShotCount(), 32);
}

TEST_F(OtdrAcquisition, WindowQueryFindsTheNeededStretches)
{
  OtdrHost host(PersonalityWithCode(109));
  UploadPlan(host, PlanImage(1000, 1, 4));
  ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
  uint16_t sum = static_cast<uint16_t>(0x0101 + 1);
  ASSERT_EQ(host.Exchange(Cat({{0x8E, 0x01, 0x01}, Word(1), Word(static_cast<uint16_t>(-sum))}), 1), Bytes{0x07});
  ASSERT_EQ(host.Read(2).size(), 2u);
  // The host's shift 0 goes as the query's -1 with t / 2: the levels run
  // from 0 to 2047 at shift 1 and the threshold is ((2 w + 4096) mod 65536) / 2.
  // w = 0, a threshold of 2048: nothing is needed.
  uint16_t w = 0;
  // The step 0xFFFF is -1: the query walks down from position 999, the last of the segment.
  Bytes query = Cat({{0x76, 0xFF}, Word(999), Word(kBase + 999), Word(0xFFFF), Word(0x4003), Word(w)});
  Bytes r = host.Exchange(query, 10);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(Low16(r, 0), 0);
  EXPECT_EQ(Low16(r, 2), 0);
  // With nothing found, the third word is the one just below the base, 1023, and the others are 0.
  // The check is then the command sum plus 1023.
  EXPECT_EQ(Low16(r, 4), kBase - 1);
  EXPECT_EQ(Low16(r, 6), 0);
  uint32_t k = 0xFF + 999 + kBase + 999 + 0xFFFF + 0x4003 + w;
  EXPECT_EQ(Low16(r, 8), (k + kBase - 1) & 0xFFFF);
  // A threshold of 0 (t = -4096 at the host's shift): one stretch over the
  // whole segment.
  w = static_cast<uint16_t>((65536 - 4096) / 2);
  query = Cat({{0x76, 0xFF}, Word(999), Word(kBase + 999), Word(0xFFFF), Word(0x4003), Word(w)});
  r = host.Exchange(query, 10);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(Low16(r, 0), kBase + 999);
  EXPECT_EQ(Low16(r, 2), kBase);
  EXPECT_EQ(Low16(r, 4), kBase + 999);
}

}  // namespace

namespace {

// Plan word 37 carries Takt: positions lie Takt x dt / Serial apart.
TEST(OtdrAcquisitionTakt, PositionsAreSpacedByTaktOverSerial)
{
  // Around position 4000 of the 8 km link: 50 us at Takt 1 (inside the
  // fibre, which ends near 78 us), 100 us at Takt 2 (dark).
  const double rawMax = 4095.0 * 1024;
  double levels[2] = {0.0, 0.0};
  for (uint16_t takt = 1; takt <= 2; ++takt) {
    // A new host for each Takt, so that neither sums nor clock carry over from the first pass.
    OtdrHost host;
    std::vector<uint16_t> plan = PlanImage(kPositions, 16, 4);
    plan[37] = takt;
    UploadPlan(host, plan);
    ASSERT_EQ(host.Exchange({0x91}, 1), Bytes{0x07});
    host.Write({0x85, 0x0A, 0x00});
    host.Write(Cycle(64));
    ASSERT_EQ(host.Read(2).size(), 2u);
    // Positions are 25 ns / 2 = 12.5 ns apart at Takt 1, so position 4000 lies at 50 us; Takt 2
    // doubles that.
    Bytes r = host.Exchange(BlockLoad(0, 4000, 1, 100), 302);
    ASSERT_EQ(r.size(), 302u);
    double s = 0;
    for (uint32_t v : Points(r, 100, 3))
      s += rawMax - v;
    levels[takt - 1] = s / 100 / rawMax;
  }
  EXPECT_GT(levels[0], 0.05 + 0.005);
  EXPECT_NEAR(levels[1], 0.05, 0.001);
}

}  // namespace
