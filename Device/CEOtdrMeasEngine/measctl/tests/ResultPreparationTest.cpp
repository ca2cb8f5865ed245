// The result trace before the first shot: identification, acquisition
// parameters, maker-block words and the embedded items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ResultDeviceFixture.h"
#include "TPassTable.h"

namespace {

// 2020-01-01 00:00:00 UTC, the manual clock's start.
constexpr uint32_t kClockStartSeconds = 1577836800u;

}  // namespace

using ResultPreparation = ResultDeviceTest;

// Checks the fixture's values after their conversion to the trace's scaled integers. A new trace
// starts as not authentic, and the preparation clears that mark.
TEST_F(ResultPreparation, IdentificationAndAcquisitionParameters)
{
  TSorData trace;
  ASSERT_EQ(trace.NotAuthentic, 1);
  dev.PrepareResultTrace(settings, &trace);
  EXPECT_EQ(trace.NotAuthentic, 0);

  EXPECT_EQ(trace.GeneralParameters->FT, 652);
  EXPECT_EQ(trace.GeneralParameters->NW, 1550);
  EXPECT_EQ(trace.GeneralParameters->UO, 0);

  const TSorBlockSupplierParameters& sup = *trace.SupplierParameters;
  // These sources are easily mixed up: SN takes the device's SerialText, MFID its ModelText with
  // the trailing space kept, and OTDR its SerialNumberText. OMID and OMSN come from the unit.
  EXPECT_STREQ(sup.SN.c_str(), "MAKER");
  EXPECT_STREQ(sup.MFID.c_str(), "OR-720 ");
  EXPECT_STREQ(sup.OTDR.c_str(), "0042");
  EXPECT_STREQ(sup.OMID.c_str(), "UNIT-1");
  EXPECT_STREQ(sup.OMSN.c_str(), "OM77");
  EXPECT_STREQ(sup.OT.c_str(), "v2.3[720]");

  const TSorBlockFixedParameters& f = *trace.FixedParameters;
  EXPECT_EQ(f.DTS, kClockStartSeconds);
  // No shot has been averaged yet, so NAV is 0; the planned 16 averages go to OverrideAverages.
  EXPECT_EQ(f.NAV, 0);
  EXPECT_EQ(f.AW, 15503);
  // Asserted, because PWU[0] and DS[0] below can be read only if the pulse group exists.
  ASSERT_EQ(f.TPW, 1);
  EXPECT_EQ(f.PWU[0], 100);
  // 2 / 80 x 2000 / 4 ns per point, x 50000.
  EXPECT_EQ(f.DS[0], 625000);
  // GI is stored times 100000. BC loses its sign and is rounded to tenths: -79.55 becomes 795.5
  // and then 796. AR is the 100000 ns range times 5, and AT is the 30 s in tenths of a second.
  EXPECT_EQ(f.GI, 146820);
  EXPECT_EQ(f.BC, 796);
  EXPECT_EQ(f.AR, 500000);
  EXPECT_EQ(f.AT, 300);

  // The trace's measurement record.
  EXPECT_EQ(trace.AveragingOverride, 1);
  EXPECT_EQ(trace.OverrideAverages, 16);
  EXPECT_EQ(trace.OverrideAveragingTime, 300);
  EXPECT_DOUBLE_EQ(trace.MeasuredPointSpacing, f.GetPointSpacing());
  EXPECT_DOUBLE_EQ(trace.MeasuredWindowStart, 0.0);
  EXPECT_DOUBLE_EQ(trace.MeasuredWindowEnd, 100000.0);
  EXPECT_EQ(trace.MeasuredWindowPoints, 8000);  // 100000 / 12.5 ns
}

// The reference z is taken before the preparation and read after it, so the block must be filled
// in place; a replaced block would leave z dangling.
TEST_F(ResultPreparation, MakerBlockWords)
{
  TSorData trace;
  TSorBlockZRVParameters& z = *trace.ZRVParameters;
  z.Flags = 0x0800 | 0x0001 | 0x0008;  // bit 11 stays; 0 and 3 follow the settings
  // This makes TNL non-zero first, so the later checks for TNL 0 and empty NoiseSteps show that
  // old steps are dropped, not that there were none.
  z.AppendAveragingStep(5000, 10);
  ASSERT_GT(z.TNL, 0);
  dev.PrepareResultTrace(settings, &trace);

  EXPECT_EQ(z.AcquisitionRange(), 500000);
  EXPECT_EQ(z.Flags, 0x0800 | 0x0004 | 0x0040);  // high resolution; FLevel 1.5
  EXPECT_EQ(z.ATP0, 500);
  ASSERT_FALSE(z.Modes.empty());
  EXPECT_EQ(z.Modes[0].PWU, 100);  // 10 mW x 10
  EXPECT_EQ(z.Modes[0].SUMC, 1);
  EXPECT_EQ(z.Modes[0].TAKT, 2);
  EXPECT_EQ(z.Modes[0].SER, 4);
  EXPECT_EQ(z.FLevel10, 15);
  EXPECT_EQ(z.NASF, 64);
  EXPECT_EQ(z.NLSF, 10);
  EXPECT_EQ(z.TNL, 0);
  EXPECT_TRUE(z.NoiseSteps.empty());
  // 50000 / (1e-10 / 1.4682 x 299792.5) x 2e-5 + 7.
  EXPECT_EQ(z.IntFiber, 48980);
  // The cast truncates, so a preparation that rounded the level could differ from this by 1.
  EXPECT_EQ(z.begLevel, static_cast<int16_t>(dev.ExpectedLevel(settings) * 100.0));
  EXPECT_EQ(z.AdcWord(), 4000);
  EXPECT_EQ(z.LDTS, static_cast<int32_t>(kClockStartSeconds));
}

// In repeat mode the averaging time comes from FastMs: 250 ms is 2.5 tenths of a second, cut to 2,
// where TimeS would have given 300. AveragingOverride becomes 2 instead of 1.
TEST_F(ResultPreparation, RepeatModeTakesTheFastTime)
{
  settings.RepeatMode = 1;
  settings.flTime = 1;
  settings.Switches.lowPower = 1;
  settings.Switches.HWFilters = 1;
  dev.Unit->kVcc = 1.0;  // no supply text in fast mode
  TSorData trace;
  const TString comment = trace.ZRVParameters->COMM;
  dev.PrepareResultTrace(settings, &trace);
  EXPECT_EQ(trace.FixedParameters->AT, 2);
  EXPECT_EQ(trace.OverrideAveragingTime, 2);
  EXPECT_EQ(trace.AveragingOverride, 2);
  // The mask picks bits 0 to 3 and bit 15. Here 0, 3 and 15 are set, while bit 2, which the
  // unchanged settings turn on, is clear.
  EXPECT_EQ(trace.ZRVParameters->Flags & 0x800F, 0x8009);
  EXPECT_STREQ(trace.ZRVParameters->COMM.c_str(), comment.c_str());
}

// The fibre name picks 651 for MM and 652 for SM, but the unit ID in the third row takes
// precedence: the same MM laser then gives 101 and a wavelength of 0.
TEST_F(ResultPreparation, FibreTypeByLaserAndUnitKind)
{
  struct Case {
    const char* fibre;
    const char* id;
    int16_t ft;
    int16_t nw;
  };
  const Case cases[] = {
      {"MM", "UNIT-1", 651, 1550},
      {"SM", "UNIT-1", 652, 1550},
      {"MM", "XXELXX", 101, 0},
  };
  for (const Case& c : cases) {
    std::memcpy(dev.Unit->Lasers[0].FB, c.fibre, 3);
    dev.Unit->ID = c.id;
    TSorData trace;
    dev.PrepareResultTrace(settings, &trace);
    EXPECT_EQ(trace.GeneralParameters->FT, c.ft) << c.fibre << c.id;
    EXPECT_EQ(trace.GeneralParameters->NW, c.nw) << c.fibre << c.id;
  }

  // Without a laser table the laser's fields stay as they were.
  dev.Unit->ID = "UNIT-1";
  // ActiveLaser is still 0, so the index has to be compared with the laser count before a record
  // is read. The marks 1 to 4 differ from the fixture's laser values, so a stray write would show.
  dev.Unit->SetLaserCount(0);
  TSorData trace;
  trace.GeneralParameters->FT = 1;
  trace.GeneralParameters->NW = 2;
  trace.FixedParameters->AW = 3;
  trace.ZRVParameters->FLevel10 = 4;
  dev.PrepareResultTrace(settings, &trace);
  EXPECT_EQ(trace.GeneralParameters->FT, 1);
  EXPECT_EQ(trace.GeneralParameters->NW, 2);
  EXPECT_EQ(trace.FixedParameters->AW, 3);
  EXPECT_EQ(trace.ZRVParameters->FLevel10, 4);
}

// A trace that already has one pulse group keeps it, with the fields the preparation does not set:
// NPPW stays 777 while PWU is overwritten with 100.
TEST_F(ResultPreparation, ExistingSingleGroupIsReused)
{
  TSorData trace;
  trace.FixedParameters->SetPulseWidthsCount(1);
  trace.FixedParameters->NPPW[0] = 777;
  dev.PrepareResultTrace(settings, &trace);
  EXPECT_EQ(trace.FixedParameters->NPPW[0], 777);
  EXPECT_EQ(trace.FixedParameters->PWU[0], 100);

  // Three groups are replaced by one.
  trace.FixedParameters->SetPulseWidthsCount(3);
  dev.PrepareResultTrace(settings, &trace);
  // Both are checked because the count and the array behind it must agree on one group.
  EXPECT_EQ(trace.FixedParameters->TPW, 1);
  EXPECT_EQ(trace.FixedParameters->DS.size(), 1u);
}

// Two phases in the pass table halve the spacing: 625000 / 2 = 312500, which is 6.25 ns per point
// instead of 12.5.
TEST_F(ResultPreparation, LeftOverPassTableDividesTheSpacingByItsPhases)
{
  dev.PassTable.reset(new TPassTable(1, 2));
  TSorData trace;
  dev.PrepareResultTrace(settings, &trace);
  EXPECT_EQ(trace.FixedParameters->DS[0], 312500);
}

// Serial divides the point spacing, and the spacing in turn divides the window to give its point
// count. A Serial of 0 therefore has to be caught for both, leaving each at 0.
TEST_F(ResultPreparation, ZeroSerialOrClockGivesNoSpacingInsteadOfAFault)
{
  settings.Serial = 0;
  TSorData trace;
  dev.PrepareResultTrace(settings, &trace);
  EXPECT_EQ(trace.FixedParameters->DS[0], 0);
  EXPECT_EQ(trace.MeasuredWindowPoints, 0);
}

// In these cases SOR and ATP are embedded when twoK is set and Ch2 is not, while LINF is there
// every time. TsMode leaves the list alone and changes the type text of the nested trace.
TEST_F(ResultPreparation, EmbeddedItems)
{
  struct Case {
    int32_t twoK, ch2, tsMode;
    std::vector<const char*> items;
  };
  const Case cases[] = {
      {0, 0, 0, {"LINF"}},
      {1, 1, 0, {"LINF"}},
      {1, 0, 0, {"SOR", "ATP", "LINF"}},
      {1, 0, 1, {"SOR", "ATP", "LINF"}},
  };
  for (const Case& c : cases) {
    settings.Switches.twoK = c.twoK;
    settings.Switches.Ch2 = c.ch2;
    dev.TsMode = c.tsMode;
    TSorData trace;
    // This blank item matches none of the expected names, so the exact count in the first round
    // shows that items already in the trace are removed as well.
    trace.EmbData->Add(new TEmbData1E());
    // Twice: the second preparation removes what the first added.
    for (int round = 0; round < 2; ++round) {
      dev.PrepareResultTrace(settings, &trace);
      const TSorBlockEmbData& e = *trace.EmbData;
      // Asserted before the loop, which uses the same number as its index limit. The loop also
      // fixes the order: SOR, ATP, LINF.
      ASSERT_EQ(e.GetCount(), static_cast<int32_t>(c.items.size()));
      ASSERT_EQ(e.Items.Count(), static_cast<int32_t>(c.items.size()));
      for (size_t i = 0; i < c.items.size(); ++i)
        EXPECT_TRUE(e.GetItem(static_cast<int32_t>(i))->IsDescribed(c.items[i])) << c.items[i];
    }
    TEmbData1E* linear = trace.EmbData->FindItem("LINF");
    ASSERT_NE(linear, nullptr);
    EXPECT_FALSE(linear->WriteFlag);
    EXPECT_EQ(linear->GetData(), nullptr);
    // The item list has been checked above, so skipping this block when there is no SOR cannot
    // hide a missing item.
    if (TEmbData1E* sor = trace.EmbData->FindItem("SOR")) {
      ASSERT_NE(sor->GetNestedTrace(), nullptr);
      EXPECT_STREQ(sor->GetNestedTrace()->ZRVParameters->TYP.c_str(), c.tsMode != 0 ? "AS" : "RL");
      EXPECT_STREQ(sor->GetNestedTrace()->SupplierParameters->OT.c_str(), trace.SupplierParameters->OT.c_str());
      TEmbData1E* atp = trace.EmbData->FindItem("ATP");
      ASSERT_NE(atp, nullptr);
      uint8_t bytes[TAtpRecord::ByteSize];
      dev.Unit->Atp.ToBytes(bytes);
      ASSERT_EQ(atp->GetRawData().size(), sizeof bytes);
      EXPECT_EQ(std::memcmp(atp->GetRawData().data(), bytes, sizeof bytes), 0);
      EXPECT_EQ(atp->DataSize, 28);
    }
  }
}

TEST_F(ResultPreparation, PreparedTraceSurvivesTheFileWithoutTheLinearItem)
{
  settings.Switches.twoK = 1;
  TSorData trace;
  dev.PrepareResultTrace(settings, &trace);
  TSorFile out("mw");
  trace.Write(out);
  // The length is passed because a binary image can hold zero bytes, where a plain C string would
  // end. Finding ATP shows that item names appear as readable text, so the absence of LINF means
  // something.
  const std::string bytes(reinterpret_cast<const char*>(out.GetBuffer()), out.GetBufferSize());
  EXPECT_EQ(bytes.find("LINF"), std::string::npos);
  EXPECT_NE(bytes.find("ATP"), std::string::npos);

  std::unique_ptr<TSorData> back = RoundTrip(trace);
  EXPECT_NE(back->EmbData->FindItem("SOR"), nullptr);
  EXPECT_NE(back->EmbData->FindItem("ATP"), nullptr);
  EXPECT_EQ(back->FixedParameters->GI, 146820);
  EXPECT_EQ(back->ZRVParameters->AcquisitionRange(), 500000);
  EXPECT_EQ(back->ZRVParameters->IntFiber, 48980);
}

// Passes if the call returns without using the null pointer.
TEST_F(ResultPreparation, NullTraceIsIgnored) { dev.PrepareResultTrace(settings, nullptr); }
