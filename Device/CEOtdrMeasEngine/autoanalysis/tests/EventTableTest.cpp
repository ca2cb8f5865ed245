// Edits of the key-event table and the lists that follow it by index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestTrace.h"
#include "analysis/EventTable.h"
#include "analysis/TraceAccess.h"

using analysis_test::Line;
using analysis_test::MakeTrace;

namespace {

// Appends an event and brings the two things that depend on the list back in step: the stored
// count TNKE and the numbers EN. The tests use the returned pointer to set further markers while
// the event is in the table.
TSorBlockKeyEvents1E* Add(TSorData& t, int32_t ept, const char* code)
{
  auto* e = new TSorBlockKeyEvents1E();
  e->EPT = ept;
  // Held at 0 so that the marker never lies before the trace: position 200 gives 180, position 0
  // gives 0 rather than -20.
  e->ML0 = ept > 20 ? ept - 20 : 0;
  e->ML1 = ept;
  e->EC = code;
  t.KeyEvents->Events.Add(e);
  t.KeyEvents->TNKE = static_cast<int16_t>(t.KeyEvents->Events.Count());
  t.KeyEvents->Renumber();
  return e;
}

// Places the events 200 apart from position 0, so four codes land at 0, 200, 400 and 600. Six
// codes reach 1000, so a longer list would need a longer line.
std::unique_ptr<TSorData> Table(const std::vector<std::string>& codes)
{
  auto t = MakeTrace(Line(1000, -10, 0.001f));
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  int32_t ept = 0;
  for (const std::string& c : codes) {
    Add(*t, ept, c.c_str());
    ept += 200;
  }
  return t;
}

// Writes each event as code/number with a trailing space, so one string comparison checks the
// codes, their order and the renumbering together. The expected strings need the trailing space
// too.
std::string Codes(const TSorData& t)
{
  std::string s;
  for (int32_t i = 0; i < t.KeyEvents->Events.Count(); ++i)
    s += std::string(t.KeyEvents->Events.At(i)->EC.c_str()) + "/" + std::to_string(t.KeyEvents->Events.At(i)->EN) + " ";
  return s;
}

}  // namespace

TEST(EventTable, ReduceToLinkEvents)
{
  // Both middle events go and the end event is renumbered from 4 to 2. The result 1 is therefore
  // not the number of events removed.
  auto t = Table({"1F9999", "0F9999", "0F9999", "2E9999"});
  EXPECT_EQ(ReduceToLinkEvents(*t), 1);
  EXPECT_EQ(Codes(*t), "1F9999/1 2E9999/2 ");
  EXPECT_EQ(t->KeyEvents->TNKE, 2);
  // An end event in second place stops the reduction at once.
  auto u = Table({"1F9999", "2E9999", "0F9999"});
  ReduceToLinkEvents(*u);
  EXPECT_EQ(Codes(*u), "1F9999/1 2E9999/2 0F9999/3 ");
}

TEST(EventTable, DeleteRefusesFirstAndEndEvents)
{
  auto t = Table({"1F9999", "0F9999", "2E9999"});
  DeleteKeyEvent(*t, 0);
  DeleteKeyEvent(*t, 2);
  DeleteKeyEvent(*t, 7);  // clamped to the last, an end event
  EXPECT_EQ(t->KeyEvents->TNKE, 3);
  // Only the middle event can go here; the end event then moves up from number 3 to 2.
  DeleteKeyEvent(*t, 1);
  EXPECT_EQ(Codes(*t), "1F9999/1 2E9999/2 ");
}

TEST(EventTable, DeleteMovesLandmarkReferences)
{
  auto t = Table({"1F9999", "0F9999", "0F9999", "0F9999", "0F9999", "2E9999"});
  // REN holds an event number counted from 1, while DeleteKeyEvent takes an index counted from 0.
  // Deleting index 2 removes event 3, so the landmark on 3 is reset to 0 and the one on 5 follows
  // its event down to 4.
  for (int16_t ren : {3, 5}) {
    auto* l = new TSorBlockLinkParamLandmark();
    l->REN = ren;
    t->LinkParameters->Landmarks.Add(l);
  }
  t->LinkParameters->TNL = 2;
  DeleteKeyEvent(*t, 2);
  EXPECT_EQ(t->LinkParameters->Landmarks.At(0)->REN, 0);
  EXPECT_EQ(t->LinkParameters->Landmarks.At(1)->REN, 4);
}

TEST(EventTable, InsertGoesAfterEventsAtTheSamePosition)
{
  auto t = Table({"1F9999", "0F9999", "2E9999"});
  auto* e = new TSorBlockKeyEvents1E();
  // The event at index 1 already lies at 200. The new one goes behind it to index 2 and gets
  // number 3, which pushes the end event to index 3.
  e->EPT = 200;
  e->ML0 = 150;
  e->ML1 = 190;
  e->ML2 = 210;
  e->ML3 = 300;
  e->EC = "0F9999";
  EXPECT_EQ(InsertKeyEvent(*t, e), 2);
  // The table holds the very object passed in, not a copy, so after a successful insert the caller
  // must not delete it.
  EXPECT_EQ(t->KeyEvents->Events.At(2), e);
  EXPECT_EQ(e->EN, 3);
  EXPECT_EQ(t->KeyEvents->TNKE, 4);
  // A position beyond the trace is refused and stays the caller's.
  auto outside = std::make_unique<TSorBlockKeyEvents1E>();
  outside->EPT = 100000;
  EXPECT_EQ(InsertKeyEvent(*t, outside.get()), -1);
  EXPECT_EQ(t->KeyEvents->TNKE, 4);
}

TEST(EventTable, MeasuredSectionsAndLookup)
{
  auto t = Table({"1F9999"});
  EXPECT_EQ(HasMeasuredSections(*t), 0);
  TSorBlockKeyEvents1E* second = Add(*t, 400, "2E9999");
  TSorBlockKeyEvents1E* first = t->KeyEvents->Events.At(0);
  // All four markers between the two events coincide at 300, which leaves no length to measure.
  // Moving only the second event's ML1 to 390 is enough to change the answer.
  first->ML2 = first->ML3 = second->ML0 = second->ML1 = 300;
  EXPECT_EQ(HasMeasuredSections(*t), 0);
  second->ML1 = 390;
  EXPECT_EQ(HasMeasuredSections(*t), 1);
  EXPECT_EQ(FindKeyEvent(*t, second), 1);
  TSorBlockKeyEvents1E other;
  EXPECT_EQ(FindKeyEvent(*t, &other), -1);
  ClearKeyEvents(*t);
  EXPECT_EQ(t->KeyEvents->TNKE, 0);
  EXPECT_EQ(t->KeyEvents->Events.Count(), 0);
}

TEST(EventTable, CopyEventsAcrossGroupIndexes)
{
  auto base = Table({"1F9999", "0F9999", "2E9999"});
  // The group indexes differ, so the same distance falls at another time in each trace: position
  // 400 at index 147000 becomes about 400 * 146 / 147 = 397 at 146000. Copying the times unchanged
  // would shift the events along the fibre.
  base->FixedParameters->GI = 147000;
  base->KeyEvents->Events.At(2)->ML3 = 5000;  // beyond the end
  auto* s = new TSorBlockZRVEvents1E();
  s->ML0 = 100;
  s->ML1 = 300;
  s->EC = "DU9999";
  s->LMT = "LS";
  base->ZRVEvents->Events.Add(s);
  base->ZRVEvents->TNE = 1;
  auto t = MakeTrace(Line(1000, -10, 0.001f));
  t->FixedParameters->GI = 146000;
  t->ZRVParameters->MAX = 65535;
  t->ComputeLevelRange();
  CopyEvents(*t, *base);
  ASSERT_EQ(t->KeyEvents->TNKE, 3);
  for (int32_t i = 0; i < 3; ++i) {
    const double db = base->TimeToDistance(base->KeyEvents->Events.At(i)->EPT);
    const double dt = t->TimeToDistance(t->KeyEvents->Events.At(i)->EPT);
    // Positions are whole time units, so the copied distance may be off by up to the length of one
    // unit in the target trace.
    EXPECT_NEAR(dt, db, t->TimeToDistance(1) - t->TimeToDistance(0)) << i;
    EXPECT_LE(t->KeyEvents->Events.At(i)->ML3, static_cast<int32_t>(t->GetEndTime()));
  }
  ASSERT_EQ(t->ZRVEvents->TNE, 1);
  // The second letter of the section code is U in the source and T in the copy.
  EXPECT_EQ(t->ZRVEvents->Events.At(0)->EC.c_str()[1], 'T');
}

TEST(EventTable, SectionEventsFollowTheKeyEvents)
{
  auto t = Table({"1F9999", "0F9999", "0F9999", "2E9999"});
  BuildSectionEvents(*t);
  // Four key events give three section events. The first starts at 180, which is ML0 of the second
  // key event at 200.
  ASSERT_EQ(t->ZRVEvents->TNE, 3);
  EXPECT_STREQ(t->ZRVEvents->Events.At(0)->EC.c_str(), "DU9999");
  EXPECT_EQ(t->ZRVEvents->Events.At(0)->ML0, 180);
  // 0.001 dB per point over 20 points, truncated.
  EXPECT_NEAR(t->ZRVEvents->Events.At(0)->EL, 20, 1);
  RebuildEventLinks(*t);
  EXPECT_EQ(t->KeyEvents->Events.At(3)->EN, 4);
}
