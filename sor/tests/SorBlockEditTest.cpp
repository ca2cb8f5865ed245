// Operations on single standard blocks: data-point levels, event
// bookkeeping, time-base conversions, the noise floor and block copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sor/TQdArray.h"
#include "sor/TSorBlockCRC.h"
#include "sor/TSorBlockDataPoints.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockLinkParameters.h"
#include "sor/TSorBlockMap.h"
#include "sor/TSorBlockSpecial.h"

namespace {

// Gives the first group n equal samples under the scale sf. The levels are computed last because
// they depend on both the scale and the samples.
void FillPoints(TSorBlockDataPoints& block, int16_t sf, size_t n)
{
  block.FirstGroup()->SF = sf;
  block.FirstGroup()->Points.assign(n, 1234);
  block.ComputeLevels();
}

// Walks the array's own count and not TNL, so landmarks beyond the block's count are seen as well.
std::vector<int16_t> Rens(const TSorBlockLinkParameters& block)
{
  std::vector<int16_t> rens;
  for (int32_t i = 0; i < block.Landmarks.Count(); ++i)
    rens.push_back(block.Landmarks.At(i)->REN);
  return rens;
}

// Replaces the landmarks with new ones that carry just the given REN values. TNL has to follow the
// array, because the block's event operations go by TNL: with it left at 0 they would do nothing.
void SetLandmarks(TSorBlockLinkParameters& block, const std::vector<int16_t>& rens)
{
  block.Landmarks.Clear();
  for (int16_t ren : rens) {
    auto* landmark = new TSorBlockLinkParamLandmark();
    landmark->REN = ren;
    block.Landmarks.Add(landmark);
  }
  block.TNL = static_cast<int16_t>(block.Landmarks.Count());
}

// An item that adds one to an outside counter when destroyed. Several items share the counter, so
// it must outlive them and any array that owns them.
struct Counted {
  explicit Counted(int v, int* deleted) : value(v), deleted_(deleted) {}
  ~Counted() { ++*deleted_; }
  int value;
  int* deleted_;
};

// The values in array order, so one comparison checks both content and position.
std::vector<int> Values(const TQdArray<Counted>& array)
{
  std::vector<int> values;
  for (int32_t i = 0; i < array.Count(); ++i)
    values.push_back(array.At(i)->value);
  return values;
}

}  // namespace

TEST(SorDataPointsLevel, RawSampleFromLevel)
{
  struct Case {
    int16_t sf;
    double level;
    uint16_t raw;
  };
  // The sample is -level * 1e6 / sf, truncated and held within 0 to 65535. For sf 2000 and -10 dB
  // that is 10000000 / 2000 = 5000; for sf 1000 and -70 dB it would be 70000, so 65535 is stored.
  const Case cases[] = {
      {1000, -10.0, 10000}, {1000, -65.5355, 65535}, {1000, -70.0, 65535},  // below the scale's reach: held at the top
      {1000, -0.0005, 0},                                                   // truncated towards zero
      {1000, 0.0, 0},       {1000, 3.0, 0},                                 // above 0 dB: held at 0, not wrapped
      {100, -5.0, 50000},   {2000, -10.0, 5000},     {-1000, -10.0, 0},     // a negative scale gives a negative sample
      {0, -10.0, 65535},                                                    // no scale: as far down as the sample goes
  };
  for (const Case& c : cases) {
    TSorBlockDataPoints block;
    FillPoints(block, c.sf, 4);
    EXPECT_EQ(block.SetLevel(2, c.level), c.raw) << c.sf << " " << c.level;
    EXPECT_EQ(block.FirstGroup()->Points[2], c.raw) << c.sf << " " << c.level;
    // The level keeps what was asked for, even where the sample was held or truncated: -70 stays
    // -70 beside a sample of 65535.
    EXPECT_FLOAT_EQ(block.GetLevel(2), static_cast<float>(c.level)) << c.sf << " " << c.level;
    // Neighbours stay.
    EXPECT_EQ(block.FirstGroup()->Points[1], 1234);
    EXPECT_EQ(block.FirstGroup()->Points[3], 1234);

    // A fresh block for the float form, so its result cannot come from the double form's earlier
    // write.
    TSorBlockDataPoints single;
    FillPoints(single, c.sf, 4);
    EXPECT_EQ(single.SetLevelF(2, static_cast<float>(c.level)), c.raw) << c.sf << " " << c.level;
    EXPECT_FLOAT_EQ(single.GetLevel(2), static_cast<float>(c.level));

    TSorBlockDataPoints raw;
    FillPoints(raw, c.sf, 4);
    // Taken before the write, since the raw form changes the sample and must leave this value
    // alone.
    const float before = raw.GetLevel(2);
    EXPECT_EQ(raw.SetRawLevel(2, c.level), c.raw);
    EXPECT_EQ(raw.FirstGroup()->Points[2], c.raw);
    EXPECT_FLOAT_EQ(raw.GetLevel(2), before);  // the raw form leaves the levels
  }
}

TEST(SorDataPointsLevel, DoubleFormKeepsDoublePrecisionForTheSample)
{
  // -0.0123 / 1 x 1e6 is 12300 in double; in float it truncates to 12299.
  TSorBlockDataPoints block;
  // A scale of 1 makes one step of the sample a millionth of a dB, fine enough for the rounding of
  // a float to show.
  FillPoints(block, 1, 2);
  EXPECT_EQ(block.SetLevel(0, -0.0123), 12300);
  EXPECT_EQ(block.SetLevelF(1, -0.0123f), 12299);
}

TEST(SorDataPointsLevel, IndexOutsideTheGroupChangesNothing)
{
  TSorBlockDataPoints block;
  FillPoints(block, 1000, 3);
  // Copies, not references, so they still hold the state before the calls.
  const std::vector<uint16_t> points = block.FirstGroup()->Points;
  const std::vector<float> levels = block.Levels;
  // Just below the range, the count itself, and far beyond it. The calls return 0, which is also a
  // valid sample, so the result alone does not tell a caller that the index was refused.
  for (int32_t i : {-1, 3, 100}) {
    EXPECT_EQ(block.SetLevel(i, -10.0), 0) << i;
    EXPECT_EQ(block.SetLevelF(i, -10.0f), 0) << i;
    EXPECT_EQ(block.SetRawLevel(i, -10.0), 0) << i;
  }
  EXPECT_EQ(block.FirstGroup()->Points, points);
  EXPECT_EQ(block.Levels, levels);
}

// SetLevelF is the reference: two equal blocks get the same calls, one through SetLevelF and one
// through the writer, and must end up identical.
TEST(SorDataPointsLevel, WriterSetsAsSetLevelFPointByPoint)
{
  // The special inputs come first: the ends of the range, both zeros, values too small for a
  // normal float, NaN and the infinities.
  std::vector<float> levels = {-10.0f,
                               -65.5355f,
                               -70.0f,
                               -0.0005f,
                               0.0f,
                               -0.0f,
                               3.0f,
                               -5.0f,
                               -0.0123f,
                               1e-40f,
                               -1e-40f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               -32.7675f,
                               -65.535f};
  // A fixed seed repeats the same sequence, so a failure can be run again.
  std::mt19937 random(7);
  // The span reaches past both ends, so some values are held at the top and others at 0.
  std::uniform_real_distribution<float> spread(-80.0f, 5.0f);
  for (int32_t k = 0; k < 2000; ++k)
    levels.push_back(spread(random));
  const int32_t n = static_cast<int32_t>(levels.size());
  // The extreme integers catch an index check that overflows or converts the sign wrongly.
  const int32_t outside[] = {-1, n, n + 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  // Covers the default scale, a coarser and two finer ones, a negative one and zero.
  for (const int16_t sf : {1000, 2000, 1, 100, -1000, 0}) {
    TSorBlockDataPoints plain;
    FillPoints(plain, sf, static_cast<size_t>(n));
    // Fewer levels than samples, as a block whose levels are not computed.
    plain.Levels.resize(static_cast<size_t>(n / 2));
    TSorBlockDataPoints written;
    written.Assign(&plain);
    // Sets the levels outright, so both blocks start alike whatever Assign does with a level array
    // shorter than the samples.
    written.Levels = plain.Levels;
    // Built once the samples and levels have their sizes; from here on this block changes through
    // the writer alone.
    TSorBlockDataPoints::LevelWriter writer(written);
    // Even indices going up, then odd ones coming down after the refused indices. With 16 + 2000 =
    // 2016 values the second pass starts at 2015, so each point is written once and the order runs
    // both ways.
    for (int32_t i = 0; i < n; i += 2) {
      plain.SetLevelF(i, levels[static_cast<size_t>(i)]);
      writer.Set(i, levels[static_cast<size_t>(i)]);
    }
    for (int32_t i : outside) {
      plain.SetLevelF(i, -10.0f);
      writer.Set(i, -10.0f);
    }
    for (int32_t i = n - 1; i > 0; i -= 2) {
      plain.SetLevelF(i, levels[static_cast<size_t>(i)]);
      writer.Set(i, levels[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(written.FirstGroup()->Points, plain.FirstGroup()->Points) << sf;
    ASSERT_EQ(written.Levels.size(), plain.Levels.size()) << sf;
    // Compares bits, because NaN differs from itself and -0.0 equals 0.0 when compared as floats.
    EXPECT_EQ(std::memcmp(written.Levels.data(), plain.Levels.data(), plain.Levels.size() * sizeof(float)), 0) << sf;
  }

  // No points: nothing to set, nothing made.
  TSorBlockDataPoints empty;
  // The group itself stays; just its samples are gone.
  empty.FirstGroup()->Points.clear();
  empty.Levels.clear();
  TSorBlockDataPoints::LevelWriter none(empty);
  none.Set(0, -1.0f);
  EXPECT_TRUE(empty.FirstGroup()->Points.empty());
  EXPECT_TRUE(empty.Levels.empty());
}

TEST(SorKeyEvents, RenumberFollowsThePosition)
{
  TSorBlockKeyEvents block;
  // Numbers that are out of order, repeated and negative: the old EN must have no influence on the
  // new one.
  for (int16_t en : {7, 1, 1, -3}) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = en;
    block.Events.Add(event);
  }
  // Adding to the array does not go through the block, so the count is set by hand before the
  // block is asked to renumber.
  block.TNKE = 4;
  block.Renumber();
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(block.Events.At(i)->EN, i + 1);

  // The order is array, count, then notification. The numbers left are 1, 3, 4, and EventDeleted
  // closes the gap to 1, 2, 3.
  block.Events.Delete(1);
  block.TNKE = 3;
  block.EventDeleted();
  // The new event goes to the front, so the numbers of all those behind it move up by one.
  block.Events.Insert(0, new TSorBlockKeyEvents1E());
  block.TNKE = 4;
  block.EventInserted();
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_EQ(block.Events.At(i)->EN, i + 1);

  TSorBlockKeyEvents empty;
  empty.Renumber();
  EXPECT_EQ(empty.Events.Count(), 0);
}

TEST(SorKeyEvents, EventAndBlockCopiesAreDeep)
{
  TSorBlockKeyEvents source;
  // The block has revision 100 while its events carry 201, so a copy that mixed the two up would
  // be noticed.
  source.RevisionNo = 100;
  for (int k = 0; k < 2; ++k) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = static_cast<int16_t>(k + 1);
    event->EPT = 1000 * (k + 1);
    event->ACI = 21;
    event->EL = 345;
    event->ER = -45000;
    event->EC = "1F9999";
    event->LMT = "LS";
    event->ReadLoss = 99999;
    event->RevisionNo = 201;
    event->ML0 = 1;
    event->ML1 = 2;
    event->ML2 = 3;
    event->ML3 = 4;
    event->ML4 = 5;
    event->CMT = "splice";
    source.Events.Add(event);
  }
  source.TNKE = 2;
  source.EEL = 1500;
  source.ELMP1 = 10;
  source.ELMP2 = 20;
  source.ORL = 30000;
  source.RLMP1 = 30;
  source.RLMP2 = 40;

  TSorBlockKeyEvents copy;
  // The target starts with more events than the source, so the copy has to drop its old ones and
  // not just overwrite the first two.
  copy.Events.Add(new TSorBlockKeyEvents1E());
  copy.Events.Add(new TSorBlockKeyEvents1E());
  copy.Events.Add(new TSorBlockKeyEvents1E());
  copy.TNKE = 3;
  copy.Assign(&source);
  ASSERT_EQ(copy.Events.Count(), 2);
  EXPECT_EQ(copy.TNKE, 2);
  EXPECT_EQ(copy.RevisionNo, 100);
  EXPECT_EQ(copy.EEL, 1500);
  EXPECT_EQ(copy.ELMP1, 10);
  EXPECT_EQ(copy.ELMP2, 20);
  EXPECT_EQ(copy.ORL, 30000);
  EXPECT_EQ(copy.RLMP1, 30);
  EXPECT_EQ(copy.RLMP2, 40);
  for (int32_t k = 0; k < 2; ++k) {
    const TSorBlockKeyEvents1E* a = source.Events.At(k);
    const TSorBlockKeyEvents1E* b = copy.Events.At(k);
    // Different addresses: each block has its own event objects.
    EXPECT_NE(a, b);
    EXPECT_EQ(b->EN, a->EN);
    EXPECT_EQ(b->EPT, a->EPT);
    EXPECT_EQ(b->ACI, 21);
    EXPECT_EQ(b->EL, 345);
    EXPECT_EQ(b->ER, -45000);
    EXPECT_STREQ(b->EC.c_str(), "1F9999");
    EXPECT_STREQ(b->LMT.c_str(), "LS");
    EXPECT_EQ(b->ReadLoss, 99999);
    EXPECT_EQ(b->RevisionNo, 201);
    // Puts the five fields in separate decimal places: 1 + 20 + 300 + 4000 + 50000 = 54321. Two
    // fields swapped would change the sum, which a plain total would not show.
    EXPECT_EQ(b->ML0 + b->ML1 * 10 + b->ML2 * 100 + b->ML3 * 1000 + b->ML4 * 10000, 54321);
    EXPECT_STREQ(b->CMT.c_str(), "splice");
  }
  source.Events.At(0)->CMT = "changed";
  EXPECT_STREQ(copy.Events.At(0)->CMT.c_str(), "splice");

  // Self and NULL leave the target as it is.
  TSorBlockKeyEvents1E* event = copy.Events.At(1);
  // Assigning an event to itself must not clear fields before they are read.
  event->Assign(event);
  event->Assign(nullptr);
  EXPECT_EQ(event->EPT, 2000);
  // The same for the whole block: emptying the target first would destroy the source as well.
  copy.Assign(&copy);
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Events.Count(), 2);
}

// The index i counts from 0 while REN counts from 1, with 0 for no event. An insertion at i raises
// each REN above i by one. A deletion at i sets REN i + 1 to 0 and lowers the higher ones by one.
// Landmarks are neither added nor removed.
TEST(SorLinkParameters, LandmarksFollowTheKeyEvents)
{
  enum Op { Insert, Delete, Clear };
  struct Case {
    Op op;
    int32_t i;
    std::vector<int16_t> before;
    std::vector<int16_t> after;
  };
  // Inserting at 2 leaves REN 1 and turns 3 and 4 into 4 and 5. Deleting at 2 turns 3 into 0 and 4
  // into 3. Clearing resets positive numbers and leaves -2 as it is.
  const Case cases[] = {
      {Insert, 2, {1, 3, 4}, {1, 4, 5}},  // a new third event
      {Insert, 1, {1, 3, 4}, {1, 4, 5}},
      {Insert, 0, {0, 1, 2}, {0, 2, 3}},  // landmarks without an event stay
      {Insert, 9, {1, 3, 4}, {1, 3, 4}},  // after the last event
      {Delete, 2, {1, 3, 4}, {1, 0, 3}},  // the third event's landmark loses it
      {Delete, 1, {1, 3, 4}, {1, 2, 3}},  // no landmark on the second event
      {Delete, 0, {1, 1, 0}, {0, 0, 0}},
      {Clear, 0, {1, 0, 5, -2}, {0, 0, 0, -2}},
      {Insert, 0, {}, {}},
      {Delete, 0, {}, {}},
      {Clear, 0, {}, {}},
  };
  for (const Case& c : cases) {
    TSorBlockLinkParameters block;
    SetLandmarks(block, c.before);
    if (c.op == Insert)
      block.InsertEvent(c.i);
    else if (c.op == Delete)
      block.DeleteEvent(c.i);
    else
      block.ClearEvents();
    EXPECT_EQ(Rens(block), c.after) << c.op << " " << c.i;
    // The landmark count stays the same in every case; just the references to events change.
    EXPECT_EQ(block.TNL, static_cast<int16_t>(c.after.size()));
  }
}

TEST(SorLinkParameters, EmptyCountLeavesTheLandmarks)
{
  // The block is empty by its count; landmarks beyond it are not touched.
  TSorBlockLinkParameters block;
  SetLandmarks(block, {1, 3});
  // The array still holds two landmarks, so the block's count and the array now disagree.
  block.TNL = 0;
  block.InsertEvent(0);
  block.DeleteEvent(0);
  block.ClearEvents();
  EXPECT_EQ(Rens(block), (std::vector<int16_t>{1, 3}));
}

TEST(SorLinkParameters, CopyIsDeepAndKeepsTheLandmarkRevision)
{
  TSorBlockLinkParameters source;
  source.RevisionNo = 100;
  SetLandmarks(source, {2, 0});
  TSorBlockLinkParamLandmark* first = source.Landmarks.At(0);
  first->LMN = 5;
  first->LMC = "MH";
  first->LML = 123456;
  first->Longitude = -77;
  first->Latitude = 55;
  first->FCI = 3;
  first->SMI = 1000;
  first->SML = 1010;
  first->USML = "MT";
  first->MFDL = 92;
  first->CMT = "manhole";
  // Differs from both the block's revision and a new landmark's, so the check below can tell where
  // the copied landmark's revision came from.
  first->RevisionNo = 150;
  source.ReadLandmarkNumbers = {5, 6};

  TSorBlockLinkParameters copy;
  // Three old landmarks against two new ones: leftovers would show in the count.
  SetLandmarks(copy, {9, 9, 9});
  copy.Assign(&source);
  EXPECT_EQ(copy.RevisionNo, 100);
  EXPECT_EQ(copy.TNL, 2);
  ASSERT_EQ(copy.Landmarks.Count(), 2);
  EXPECT_EQ(Rens(copy), (std::vector<int16_t>{2, 0}));
  const TSorBlockLinkParamLandmark* c = copy.Landmarks.At(0);
  EXPECT_NE(c, first);
  EXPECT_EQ(c->LMN, 5);
  EXPECT_STREQ(c->LMC.c_str(), "MH");
  EXPECT_EQ(c->LML, 123456);
  EXPECT_EQ(c->Longitude, -77);
  EXPECT_EQ(c->Latitude, 55);
  EXPECT_EQ(c->FCI, 3);
  EXPECT_EQ(c->SMI, 1000);
  EXPECT_EQ(c->SML, 1010);
  EXPECT_STREQ(c->USML.c_str(), "MT");
  EXPECT_EQ(c->MFDL, 92);
  EXPECT_STREQ(c->CMT.c_str(), "manhole");
  // The landmark's own revision is not carried over: the copy has that of a newly built landmark,
  // not 150. Key events differ here, as their copies keep the source's revision.
  EXPECT_EQ(c->RevisionNo, TSorBlockLinkParamLandmark().RevisionNo);
  EXPECT_EQ(copy.ReadLandmarkNumbers, source.ReadLandmarkNumbers);

  first->CMT = "changed";
  EXPECT_STREQ(copy.Landmarks.At(0)->CMT.c_str(), "manhole");

  // An empty source must empty the target, not leave its former landmarks in place.
  TSorBlockLinkParameters empty;
  copy.Assign(&empty);
  EXPECT_EQ(copy.TNL, 0);
  EXPECT_EQ(copy.Landmarks.Count(), 0);
}

TEST(SorFixedParameters, GroupOfPointAndDurationToPoints)
{
  TSorBlockFixedParameters block;
  // Sets the number of groups first; the arrays assigned after it must have that many entries.
  block.SetPulseWidthsCount(3);
  // The groups cover points 0 to 99, 100 to 149 and 150 to 159.
  block.NPPW = {100, 50, 10};
  // The spacing is DS / 10000 time units per point, so 20000 means 2 and a duration of 10 spans 5
  // points. The zero in the last group must give 0 points and not a division by zero.
  block.DS = {20000, 40000, 0};
  struct Case {
    int32_t i;
    double d;
    int32_t group;
    double points;
  };
  // The pairs 99 and 100, then 149 and 150, stand on either side of a group boundary. A negative
  // index falls into the first group.
  const Case cases[] = {
      {0, 10.0, 0, 5.0},                         // 2 time units per point
      {99, 10.0, 0, 5.0},  {100, 10.0, 1, 2.5},  // 4 time units per point
      {149, 1.0, 1, 0.25}, {150, 10.0, 2, 0.0},  // a group without spacing spans nothing
      {160, 10.0, 2, 0.0},                       // past the last point: the last group
      {-5, 4.0, 0, 2.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(block.GetGroupOfPoint(c.i), c.group) << c.i;
    EXPECT_DOUBLE_EQ(block.DurationToPoints(c.i, c.d), c.points) << c.i;
  }

  // Without groups there is no valid index to return, so the group is -1 and a duration spans no
  // points.
  TSorBlockFixedParameters none;
  none.SetPulseWidthsCount(0);
  EXPECT_EQ(none.GetGroupOfPoint(0), -1);
  EXPECT_EQ(none.DurationToPoints(0, 10.0), 0.0);
}

// NF is -level * 1e6 / NFSF, truncated. A stored scale is kept while the level is no deeper than
// the default scale reaches; below that a new scale is chosen, whatever was stored.
TEST(SorFixedParameters, SetNoiseFloor)
{
  struct Case {
    int16_t nfsfBefore;
    double level;
    int16_t nfsf;
    uint16_t nf;
  };
  // At scale 10000, -30 dB gives 30000000 / 10000 = 3000. At -70 dB the scale becomes 1076, and
  // 70000000 / 1076 truncates to 65055. At scale 10, -30 dB would need 3000000, so 65535 is stored
  // and the scale stays.
  const Case cases[] = {
      {1000, -30.0, 1000, 30000},    {0, -30.0, 1000, 30000},  // no scale yet: the default one
      {10000, -30.0, 10000, 3000},   {1000, -65.5, 1000, 65500},
      {1000, -65.535, 1000, 65534},                               // still the default scale; truncated
      {1000, -65.5355, 1008, 65015}, {1000, -70.0, 1076, 65055},  // a coarser scale for deep floors
      {10000, -70.0, 1076, 65055},   {1000, -0.0004, 1000, 0},
      {1000, 2.5, 1000, 0},    // above 0 dB: held at 0, not wrapped
      {10, -30.0, 10, 65535},  // too deep for the stored scale: held
  };
  for (const Case& c : cases) {
    TSorBlockFixedParameters block;
    block.NFSF = c.nfsfBefore;
    block.SetNoiseFloor(c.level);
    EXPECT_EQ(block.NFSF, c.nfsf) << c.nfsfBefore << " " << c.level;
    EXPECT_EQ(block.NF, c.nf) << c.nfsfBefore << " " << c.level;
  }
}

TEST(SorFixedParameters, CopyTakesTheSourceGroups)
{
  TSorBlockFixedParameters source;
  source.RevisionNo = 100;
  // Sizes the source to two groups before its per-group arrays are filled.
  source.SetPulseWidthsCount(2);
  source.PWU = {10, 100};
  source.DS = {25000, 50000};
  source.NPPW = {1000, 2000};
  source.DTS = 123456789;
  source.UD = "mt";
  source.AW = 1551;
  source.AO = -10;
  source.AOD = -20;
  source.GI = 146800;
  source.BC = 790;
  source.NAV = 4096;
  source.AT = 15;
  source.AR = 400000;
  source.ARD = 40;
  source.FPO = 300;
  source.NF = 22000;
  source.NFSF = 1500;
  source.PO = 77;
  source.LT = 100;
  source.RT = 50000;
  source.ET = 5000;
  source.TT = "RT";
  for (int i = 0; i < 4; ++i)
    source.WC[i] = i * 11;

  TSorBlockFixedParameters copy;  // three groups of its own
  copy.Assign(&source);
  EXPECT_EQ(copy.RevisionNo, 100);
  // The count must come down from three to two along with the arrays, or the copy would look for a
  // group it has no values for.
  EXPECT_EQ(copy.TPW, 2);
  EXPECT_EQ(copy.PWU, source.PWU);
  EXPECT_EQ(copy.DS, source.DS);
  EXPECT_EQ(copy.NPPW, source.NPPW);
  EXPECT_EQ(copy.DTS, 123456789u);
  EXPECT_STREQ(copy.UD.c_str(), "mt");
  EXPECT_EQ(copy.AW, 1551);
  EXPECT_EQ(copy.AO, -10);
  EXPECT_EQ(copy.AOD, -20);
  EXPECT_EQ(copy.GI, 146800);
  EXPECT_EQ(copy.BC, 790);
  EXPECT_EQ(copy.NAV, 4096);
  EXPECT_EQ(copy.AT, 15);
  EXPECT_EQ(copy.AR, 400000);
  EXPECT_EQ(copy.ARD, 40);
  EXPECT_EQ(copy.FPO, 300);
  EXPECT_EQ(copy.NF, 22000);
  EXPECT_EQ(copy.NFSF, 1500);
  EXPECT_EQ(copy.PO, 77);
  EXPECT_EQ(copy.LT, 100);
  EXPECT_EQ(copy.RT, 50000);
  EXPECT_EQ(copy.ET, 5000);
  EXPECT_STREQ(copy.TT.c_str(), "RT");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(copy.WC[i], i * 11);
  // The total follows the copied groups: 1000 + 2000.
  EXPECT_EQ(copy.GetPointsCount(), 3000);
}

TEST(SorDataPointsCopy, FirstGroupOnlyAndLevelsAsTheyStand)
{
  TSorBlockDataPoints source;
  FillPoints(source, 2000, 5);
  source.RevisionNo = 100;
  source.TraceKind = SorTraceAntiStokes;
  // The samples of 1234 at scale 2000 give about -2.468 dB, so 1.5 survives only if the levels are
  // copied as they are.
  source.Levels[0] = 1.5f;  // not what the samples give: copied, not recomputed
  auto* second = new TSorBlockDataPoints1SF();
  second->Points = {9, 9};
  source.Groups.Add(second);

  TSorBlockDataPoints copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.RevisionNo, 100);
  EXPECT_EQ(copy.TraceKind, SorTraceAntiStokes);
  // The second group is left behind: a copied block has one group, however many the source holds.
  ASSERT_EQ(copy.Groups.Count(), 1);
  EXPECT_NE(copy.FirstGroup(), source.FirstGroup());
  EXPECT_EQ(copy.FirstGroup()->SF, 2000);
  EXPECT_EQ(copy.FirstGroup()->Points, source.FirstGroup()->Points);
  EXPECT_EQ(copy.Levels, source.Levels);

  // A source with no group at all must leave the copy with none, so code that uses FirstGroup
  // cannot count on one after such a copy.
  TSorBlockDataPoints groupless;
  groupless.Groups.Clear();
  copy.Assign(&groupless);
  EXPECT_EQ(copy.Groups.Count(), 0);
}

TEST(SorBlockCopies, MapChecksumAndUnknownBlock)
{
  TSorBlockMap map;
  map.RevisionNo = 100;
  map.MapSize = 64;
  map.AddEntry("GenParams", 100, 58);
  map.AddEntry("DataPts", 100, 4000);
  // Deliberately unequal to the two entries: the copy takes NB as it stands and does not recount.
  map.NB = 3;
  TSorBlockMap mapCopy;
  // An entry of the target's own, which has to be gone after the copy.
  mapCopy.AddEntry("Old", 1, 1);
  mapCopy.Assign(&map);
  EXPECT_EQ(mapCopy.RevisionNo, 100);
  EXPECT_EQ(mapCopy.MapSize, 64);
  EXPECT_EQ(mapCopy.NB, 3);
  ASSERT_EQ(mapCopy.Entries.Count(), 2);
  EXPECT_STREQ(mapCopy.Entries.At(1)->BlockId.c_str(), "DataPts");
  EXPECT_EQ(mapCopy.Entries.At(1)->RevisionNo, 100);
  EXPECT_EQ(mapCopy.Entries.At(1)->Size, 4000);
  EXPECT_NE(mapCopy.Entries.At(0), map.Entries.At(0));

  TSorBlockCRC crc;
  crc.RevisionNo = 100;
  crc.Value = 0xBEEF;
  TSorBlockCRC crcCopy;
  crcCopy.Assign(&crc);
  EXPECT_EQ(crcCopy.RevisionNo, 100);
  EXPECT_EQ(crcCopy.Value, 0xBEEF);
  // The test never sets this name; the block has it from its construction.
  EXPECT_STREQ(crcCopy.BlockId.c_str(), "Cksum");

  TSorBlockSpecial blank;
  EXPECT_STREQ(blank.BlockId.c_str(), "");
  EXPECT_EQ(blank.Size, 0);
  EXPECT_TRUE(blank.Data.empty());
  // The arguments are the block's name, revision and size. The size does not fill Data, which is
  // set separately.
  TSorBlockSpecial special("Vendor", 7, 3);
  special.Data = {1, 2, 3};
  blank.Assign(&special);
  EXPECT_STREQ(blank.BlockId.c_str(), "Vendor");
  EXPECT_EQ(blank.RevisionNo, 7);
  EXPECT_EQ(blank.Size, 3);
  EXPECT_EQ(blank.Data, special.Data);
  // Different buffers, so a later change to one block's bytes cannot reach the other.
  EXPECT_NE(blank.Data.data(), special.Data.data());
}

TEST(SorQdArray, InsertAndDeleteAtAnIndex)
{
  // Declared before the arrays, so it is still there when their destructors delete the remaining
  // items and count them.
  int deleted = 0;
  TQdArray<Counted> array;
  for (int v : {1, 2, 3})
    array.Add(new Counted(v, &deleted));

  struct InsertCase {
    int32_t i;
    int value;
    std::vector<int> after;
    int standing;  // value of the returned item
  };
  // Applied one after the other.
  const InsertCase inserts[] = {
      {1, 10, {1, 10, 2, 3}, 10},
      {0, 20, {20, 1, 10, 2, 3}, 20},
      {5, 30, {20, 1, 10, 2, 3, 30}, 30},       // at the count: appended
      {99, 40, {20, 1, 10, 2, 3, 30, 40}, 40},  // past the count: appended
  };
  for (const InsertCase& c : inserts) {
    // The returned pointer is the item now at its place. An index past the end is no error: the
    // item is appended, as with 99 in an array of six.
    Counted* at = array.Insert(c.i, new Counted(c.value, &deleted));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->value, c.standing) << c.i;
    EXPECT_EQ(Values(array), c.after) << c.i;
  }

  struct DeleteCase {
    int32_t i;
    std::vector<int> after;
  };
  const DeleteCase deletes[] = {
      {0, {1, 10, 2, 3, 30, 40}},
      {2, {1, 10, 3, 30, 40}},
      {99, {1, 10, 3, 30}},  // cut to the last item
      {3, {1, 10, 3}},
  };
  // Exactly one more item must be destroyed per deletion; none would be a leak, two a double
  // delete.
  int expectDeleted = 0;
  for (const DeleteCase& c : deletes) {
    // An index past the end removes the last item, so a wrong index still costs an item: 99
    // removes the 40.
    array.Delete(c.i);
    EXPECT_EQ(Values(array), c.after) << c.i;
    EXPECT_EQ(deleted, ++expectDeleted) << c.i;
  }

  TQdArray<Counted> empty;
  // With no last item to fall back on, the call does nothing.
  empty.Delete(0);
  EXPECT_EQ(empty.Count(), 0);
  Counted* only = empty.Insert(3, new Counted(5, &deleted));
  EXPECT_EQ(only->value, 5);
  EXPECT_EQ(empty.Count(), 1);

  // An array that does not own its items removes without deleting.
  Counted kept(8, &deleted);
  TQdArray<Counted> borrowed;
  // Must come before the item is added and the array destroyed: the item lives on the stack, and
  // an owning array would call delete on it.
  borrowed.SetOwns(false);
  borrowed.Add(&kept);
  // Earlier deletions have already raised the counter, so the check compares with this value and
  // not with 0.
  const int before = deleted;
  borrowed.Delete(0);
  EXPECT_EQ(borrowed.Count(), 0);
  EXPECT_EQ(deleted, before);
}
