// The acquisition cycle's state machine, on a device whose hardware steps
// only record that they were asked: the decisions of the assembled state,
// the waiting state, stop requests and steps outside the cycle.
#include <gtest/gtest.h>

#include <vector>

#include "TMeasDeviceBase.h"
#include "TPassTable.h"
#include "sor/TSorData.h"

namespace {

// Drives the acquisition state machine of TMeasDeviceBase through MeasStep, with the hardware
// calls replaced by counters, so each decision shows as a new state word and a count. The word
// carries a state or a stop request in and the next state out, while LastState and StopRequest
// hold what the following step needs. Tests set those fields directly to enter the cycle at the
// point they want. Two further tests cover the pass table laid out from the settings and the
// copying of a settings record.
class RecordingDevice : public TMeasDeviceBase {
public:
  // MeasStep answers 2 without settings, so a record has to be there before the first step.
  RecordingDevice() { MeasParams = std::make_unique<TParametersMF>(); }
  int32_t SetCycle(const TCycleRecord&) override
  {
    // Keeps the value at the moment of the call, which shows that MeasStep works out the cycles
    // before it starts the hardware.
    cycles.push_back(CyclesPerPass);
    return 1;
  }
  int32_t WaitCycle(const TParametersMF&) override
  {
    ++waits;
    return 1;
  }
  int32_t Stop() override
  {
    ++stops;
    return 0;
  }
  std::vector<int32_t> cycles;
  int32_t waits = 0;
  int32_t stops = 0;
};

// What one step starts from: the state left by the step before, the stop request remembered so
// far, and the word handed in, where 5 asks to finish and 6 to abort.
struct Step {
  int32_t lastState;
  int32_t stopRequest;
  int32_t word;
};

TEST(CycleState, AssembledStateFinishesAbortsOrGoesOn)
{
  // Each way to 7 stops the hardware once, the way to 4 starts one cycle, and the way to 2 touches
  // neither. A finish takes two steps: {3, 0, 5} sets StopRequest to 1 and goes to 2, then {3, 1,
  // 3} ends in 7.
  struct Case {
    const char* name;
    Step in;
    int32_t next;
    int32_t stopRequest;
    int32_t stops;
    int32_t cycles;
  } cases[] = {
      {"finish asked: one more assembly", {3, 0, 5}, 2, 1, 0, 0},
      {"finish asked again: end", {3, 1, 5}, 7, 1, 1, 0},
      {"abort asked: end without an assembly", {3, 0, 6}, 7, 0, 1, 0},
      {"the assembly finished", {3, 1, 3}, 7, 1, 1, 0},
      {"the assembly aborted", {3, 3, 3}, 7, 3, 1, 0},
      {"next portion", {3, 0, 3}, 4, 0, 0, 1},
  };
  for (const Case& c : cases) {
    RecordingDevice d;
    TSorData trace;
    // Starts at a value other than zero, like DetectedLength below, so that clearing at the end
    // can be told from never having been set.
    trace.AveragingOverride = 2;
    d.LastState = c.in.lastState;
    d.StopRequest = c.in.stopRequest;
    d.DetectedLength = 5000;
    int32_t word = c.in.word;
    EXPECT_EQ(d.MeasStep(&trace, nullptr, &word), 0) << c.name;
    EXPECT_EQ(word, c.next) << c.name;
    // The next call decides by LastState, so it has to agree with the word given back.
    EXPECT_EQ(d.LastState, c.next) << c.name;
    EXPECT_EQ(d.StopRequest, c.stopRequest) << c.name;
    EXPECT_EQ(d.stops, c.stops) << c.name;
    EXPECT_EQ(static_cast<int32_t>(d.cycles.size()), c.cycles) << c.name;
    // A finished measurement forgets the fibre length and its mode.
    EXPECT_EQ(d.DetectedLength, c.next == 7 ? 0 : 5000) << c.name;
    EXPECT_EQ(trace.AveragingOverride, c.next == 7 ? 0 : 2) << c.name;
  }
}

TEST(CycleState, NextPortionAsksForTheCyclesStillOwed)
{
  // The first row owes (100 - 40) / 10 = 6 cycles. With nothing owed the count starts over from
  // the full scale, 100 / 10 = 10.
  struct Case {
    int32_t scale;
    int32_t shots;
    int32_t perCycle;
    int32_t cycles;
  } cases[] = {
      {100, 40, 10, 6},   {100, 100, 10, 10},  // the averaging is complete: a whole block again
      {100, 120, 10, 10}, {100, 95, 10, 1},    // less than a cycle owed: still one cycle
      {100, 40, 0, 60},                        // no cycle size programmed: counted as one shot
  };
  for (const Case& c : cases) {
    RecordingDevice d;
    d.MeasParams->ScaleAVR = static_cast<uint16_t>(c.scale);
    d.ShotCount = c.shots;
    d.ShotsPerCycle = c.perCycle;
    d.LastState = 3;
    int32_t word = 3;
    d.MeasStep(nullptr, nullptr, &word);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(d.cycles.size(), 1u);
    EXPECT_EQ(d.cycles[0], c.cycles) << c.scale << " " << c.shots << " " << c.perCycle;
  }
}

TEST(CycleState, RunningStateWaitsAndRemembersAStopRequest)
{
  for (int32_t word : {4, 5, 6}) {
    RecordingDevice d;
    d.LastState = 4;
    int32_t w = word;
    d.MeasStep(nullptr, nullptr, &w);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(d.waits, 1);
    // A request does not cut the wait short: it is stored as 1 for finish or 3 for abort, and the
    // assembled state acts on it later.
    EXPECT_EQ(d.StopRequest, word == 5 ? 1 : word == 6 ? 3 : 0);
  }
}

TEST(CycleState, StepsOutsideTheCycleOnlyCopyTheWord)
{
  for (int32_t last : {0, 5, 6, 7}) {
    RecordingDevice d;
    d.LastState = last;
    int32_t word = 6;
    EXPECT_EQ(d.MeasStep(nullptr, nullptr, &word), 0);
    EXPECT_EQ(word, 6);
    EXPECT_EQ(d.LastState, 6);
    EXPECT_EQ(d.StopRequest, 3);
    // None of the counters can be negative, so a sum of zero means no hardware step ran.
    EXPECT_EQ(d.waits + d.stops + static_cast<int32_t>(d.cycles.size()), 0);
  }
  // Without a state word or settings there is nothing to step.
  RecordingDevice d;
  EXPECT_EQ(d.MeasStep(nullptr, nullptr, nullptr), 2);
  RecordingDevice e;
  e.MeasParams.reset();
  int32_t word = 1;
  EXPECT_EQ(e.MeasStep(nullptr, nullptr, &word), 2);
}

TEST(CycleState, PassTableHasARowForEveryStoredReference)
{
  // Rows are one for the main trace, one if vG or vP is set and one if vM is set, so all three
  // flags together give 3 and not 4. Columns follow X, and an X of 0 still gives one.
  struct Case {
    int32_t vG, vM, vP;
    uint16_t x;
    int32_t rows, columns;
  } cases[] = {
      {0, 0, 0, 1, 1, 1}, {1, 0, 0, 2, 2, 2}, {1, 1, 0, 1, 3, 1},
      {0, 0, 1, 1, 2, 1}, {0, 1, 1, 3, 3, 3}, {1, 1, 1, 0, 3, 1},
  };
  for (const Case& c : cases) {
    TParametersMF p;
    p.Switches.vG = c.vG;
    p.Switches.vM = c.vM;
    p.Switches.vP = c.vP;
    p.X = c.x;
    auto table = TPassTable::ForSettings(p);
    EXPECT_EQ(table->Rows, c.rows);
    EXPECT_EQ(table->Columns, c.columns);
    EXPECT_EQ(table->Phase, 0);
    // Cell (row r, phase p); nothing outside.
    ASSERT_NE(table->Cell(c.rows - 1, c.columns - 1), nullptr);
    // An index equal to the count, or below zero, must give null and not the address of a
    // neighbouring cell.
    EXPECT_EQ(table->Cell(c.rows, 0), nullptr);
    EXPECT_EQ(table->Cell(0, c.columns), nullptr);
    EXPECT_EQ(table->Cell(-1, 0), nullptr);
    *table->Cell(c.rows - 1, c.columns - 1) = std::make_unique<TAcqTrace>();
    EXPECT_NE(table->At(c.rows - 1, c.columns - 1), nullptr);
    // Only the last cell was filled. In a 1 x 1 table that is also cell (0, 0); in a larger one
    // the first cell is still empty.
    EXPECT_EQ(table->At(0, 0), c.rows * c.columns == 1 ? table->At(c.rows - 1, c.columns - 1) : nullptr);
  }
}

TEST(CycleState, SettingsCopyOwnsItsOwnFlagSection)
{
  // Declared outside the block so that it outlives the source.
  TParametersMF copy;
  {
    TParametersMF source;
    source.Model = 720;
    source.Unit = "SM-1.55";
    source.LmaxNs = 97948.0;
    source.ScaleAVR = 1020;
    source.Switches.vG = 1;
    source.Switches.PwrCtlRestrict = 1;
    source.FlagSection = std::make_unique<TIniSection>("Flags");
    source.FlagSection->SetInt("vG", 1);
    copy.CopyFrom(source);
    // A shared section would be freed with the source and leave the copy with a dangling pointer.
    EXPECT_NE(copy.FlagSection.get(), source.FlagSection.get());
  }
  // The source and its section are gone; the copy keeps everything.
  EXPECT_EQ(copy.Model, 720);
  EXPECT_STREQ(copy.Unit.c_str(), "SM-1.55");
  EXPECT_EQ(copy.LmaxNs, 97948.0);
  EXPECT_EQ(copy.ScaleAVR, 1020);
  EXPECT_EQ(copy.Switches.vG, 1);
  EXPECT_EQ(copy.Switches.PwrCtlRestrict, 1);
  ASSERT_NE(copy.FlagSection, nullptr);
  EXPECT_EQ(copy.FlagSection->GetInt("vG", 0), 1);
}

}  // namespace
