// The lists of measurement choices: the list type, the services by
// parameter number over fixture settings files, their rules, the module's
// parameter file and settings taken from a trace.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "analysis/TTH.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "sor/TSorData.h"

using otdrcore_test::EngineMachine;
using otdrcore_test::kEtc;
using otdrcore_test::kLib;

namespace {

// An item followed by another keeps its full text, such as "1310 nm", while the last one is cut at
// the space. An index past the end gives the last item and a negative one gives an empty text.
TEST(ParamList, ItemsAreCutAtTheEnd)
{
  TParamList list;
  list.ItemsText = "/1310 nm/1550 nm";
  list.Count = 2;
  EXPECT_EQ(list.Item(0), "1310 nm");
  EXPECT_EQ(list.Item(1), "1550");
  EXPECT_EQ(list.Item(7), "1550");
  EXPECT_EQ(list.Item(-1), "");
  list.ItemsText = "/12-3 a";
  EXPECT_EQ(list.Item(0), "12-3");
  list.ItemsText = "/12-3";
  EXPECT_EQ(list.Item(0), "12-3");
  // Index 0 gives "12-3" whole, but an index past the end cuts the same item at the minus sign.
  EXPECT_EQ(list.Item(1), "12");
}

TEST(ParamList, SelectionReplaceAndNearest)
{
  TParamList list;
  // Selecting in an empty list changes nothing, so the selection stays at -1.
  list.Select(3);
  EXPECT_EQ(list.Selected, -1);
  EXPECT_EQ(list.SelectedText, "");
  for (const char* item : {"x", "y", "z"})
    list.Add(item);
  list.Select(1);
  // Replacing the selected item has to renew SelectedText too, otherwise it would still say "y".
  list.Replace(1, "w");
  EXPECT_EQ(list.Text(), "/x/w/z");
  EXPECT_EQ(list.SelectedText, "w");
  // Index 3 is one past the last of three items, so the call is ignored and does not append.
  list.Replace(3, "q");
  EXPECT_EQ(list.Text(), "/x/w/z");
  EXPECT_EQ(list.SelectText("z"), 1);
  EXPECT_EQ(list.Selected, 2);
  EXPECT_EQ(list.SelectText("v"), 0);
  EXPECT_EQ(list.Selected, 2);

  TParamList times;
  for (const char* item : {"00:05", "00:15", "00:30"})
    times.Add(item);
  // The result is 1 for an exact match and 2 for a nearest one. 20 s is 5 away from 00:15 and 10
  // away from 00:30, so index 1 is taken.
  EXPECT_EQ(times.SelectNearest("20", 3), 2);
  EXPECT_EQ(times.Selected, 1);
  EXPECT_EQ(times.SelectNearest("30", 3), 1);
  EXPECT_EQ(times.Selected, 2);
  EXPECT_EQ(times.SelectNearest("00:06", 6), 2);
  EXPECT_EQ(times.Selected, 0);
  TParamList numbers;
  for (const char* item : {"2.0", "5.0", "10"})
    numbers.Add(item);
  EXPECT_EQ(numbers.SelectNearest("7", 2), 2);
  EXPECT_EQ(numbers.Selected, 1);
  EXPECT_EQ(numbers.SelectNearest("10", 2), 1);
  EXPECT_EQ(numbers.Selected, 2);
  // With 5 in place of 2 the same "7" no longer takes the nearer 5.0 but the 10 above it.
  EXPECT_EQ(numbers.SelectNearest("7", 5), 2);
  EXPECT_EQ(numbers.Selected, 2);
}

// An instrument over the fixture configuration, its lists reloaded.
class ParamLists : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (const char* name : {"Model.ini", "settings.ini", "lasers.ini", "unit.ini"})
      machine.EtcFixture(name);
    // The settings files have to be in place before the instrument is created and the lists are
    // loaded.
    instrument = std::make_unique<TInstrument>(kLib, kEtc);
    lists = std::make_unique<TMeasParamLists>(instrument.get(), nullptr);
    lists->Reload(false);
  }
  std::string Text(int32_t p) { return lists->GetParamText(p).Text; }
  int32_t Number(int32_t p) { return lists->GetParamText(p).Number; }
  // SetParam counts from 0 and GetParamText from 1. Subtracting here lets the tests use one number
  // for both.
  void Set(int32_t p, int32_t v) { lists->SetParam(p - 1, v); }

  // Destroyed in reverse order: the lists go before the instrument they point to, and the machine
  // with its files goes last.
  EngineMachine machine;
  std::unique_ptr<TInstrument> instrument;
  std::unique_ptr<TMeasParamLists> lists;
};

TEST_F(ParamLists, ReloadTakesTheLaserTheFileNames)
{
  EXPECT_EQ(Text(1), "/SM1310/SM1550");
  EXPECT_EQ(Text(20), "SM1550");
  EXPECT_EQ(Number(20), 1);
  EXPECT_EQ(instrument->Unit->ActiveLaser, 1);
  EXPECT_EQ(Text(2), "/2.0/5.0/10/40/120");
  EXPECT_EQ(Text(21), "40");
  EXPECT_EQ(Number(21), 3);
  // The 40 km range is divided into eight parts of 5 km. The start list leaves out the range end
  // and the end list leaves out 0, so the markers cannot be chosen equal at the ends.
  EXPECT_EQ(Text(3), "/0.00000/5.00000/10.00000/15.00000/20.00000/25.00000/30.00000/35.00000");
  EXPECT_EQ(Text(4), "/5.00000/10.00000/15.00000/20.00000/25.00000/30.00000/35.00000/40.00000");
  EXPECT_EQ(Text(22), "0.00000");
  EXPECT_EQ(Text(23), "40.00000");
  EXPECT_EQ(Text(5), "/AUTO/1.3/1.3");
  EXPECT_EQ(Text(24), "AUTO");
  EXPECT_EQ(lists->Settings->Mode, 2);
  EXPECT_EQ(Text(6), "/10/30/100/1000/10000");
  EXPECT_EQ(Text(25), "100");
  EXPECT_EQ(Text(7), "/1/4/16/64/256");
  EXPECT_EQ(Text(26), "64");
  // 64 passes of 4 x 400000 x 4096 x 1.1 ns.
  EXPECT_EQ(Text(8), "07:41");
  EXPECT_EQ(Text(9), "0");
  EXPECT_EQ(Number(9), 0);
  EXPECT_EQ(Text(10), "1.46850");
  EXPECT_EQ(Text(11), "-81.50");
  EXPECT_EQ(Text(12), "1");
  EXPECT_EQ(Text(13), "0");
  EXPECT_EQ(Text(14), "/0.2/0.5/1.0/2.0");
  EXPECT_EQ(Text(33), "0.5");
  EXPECT_EQ(Text(15), "1");
  EXPECT_EQ(Text(75), "240");
  EXPECT_EQ(Number(75), 240);
  EXPECT_EQ(Text(76), "10000.000000");
  EXPECT_EQ(Number(76), 10000);
  EXPECT_EQ(Text(80), "/17/256/1024/4096");
  // An unknown number is answered with a text and -1, not with an empty string.
  EXPECT_EQ(Text(16), "Unknown parameter");
  EXPECT_EQ(Number(16), -1);
  EXPECT_EQ(lists->GetLaserText(78, 0), "1310 nm");
  EXPECT_EQ(lists->GetLaserText(1, 0), "Unknown parameter");
  // The fixture has two lasers, so index 2 is the first one out of range.
  EXPECT_EQ(lists->GetLaserText(78, 2), "Laser Indxex out Of Range");
}

TEST_F(ParamLists, AveragingByTime)
{
  Set(9, 1);
  EXPECT_EQ(Text(9), "1");
  EXPECT_EQ(Text(8), "/00:15/00:30/01:00/03:00");
  // 15 s over 7.2 s per pass, rounded; the list shows only that count.
  EXPECT_EQ(Text(7), "2");
  // The computed count is not an entry of the list, so there is no selected index to report.
  EXPECT_EQ(Number(7), -1);
  // 77 takes seconds rather than a list index. 60 s over 7.2 s per pass is 8.3, rounded to 8.
  Set(77, 60);
  EXPECT_EQ(Text(27), "01:00");
  EXPECT_EQ(Text(7), "8");
  EXPECT_EQ(Text(80), "/17/256/1024/4096");
  EXPECT_EQ(lists->Settings->AvrComputed, 8);
}

TEST_F(ParamLists, ScaleAVRValuesAreKeptInTheirBand)
{
  // Values outside 15 to 4096 are moved to the nearer limit instead of being refused.
  Set(99, 5);
  EXPECT_EQ(Text(98), "15");
  Set(99, 100000);
  EXPECT_EQ(Text(98), "4096");
  Set(79, 1);
  EXPECT_EQ(Text(79), "1");
  EXPECT_EQ(Text(98), "4096");
}

TEST_F(ParamLists, UnknownParametersChangeNothing)
{
  // Joins the texts of all numbers from 1 to 99, so a side effect on any other parameter would
  // show up too.
  std::string before;
  for (int32_t p = 1; p <= 99; ++p)
    before += Text(p) + "|";
  Set(16, 3);
  Set(19, 3);
  Set(50, 3);
  std::string after;
  for (int32_t p = 1; p <= 99; ++p)
    after += Text(p) + "|";
  EXPECT_EQ(after, before);
}

TEST_F(ParamLists, BackscatterEnteredAsHundredthsKeepsItsValue)
{
  // The entry is in hundredths with its sign and is stored in thousandths without it: -10000 is
  // -100.00 and becomes 100000.
  Set(11, -10000);
  EXPECT_EQ(lists->Settings->BackscatterCoef, 100000);
  Set(30, -7955);
  EXPECT_EQ(lists->Settings->BackscatterCoef, 79550);
}

TEST_F(ParamLists, RangeChangeRebuildsPulsesAndModes)
{
  Set(2, 0);  // 2 km
  EXPECT_EQ(Text(21), "2.0");
  // The end marker follows the new range. At 40 km it would lie beyond the end of the trace.
  EXPECT_DOUBLE_EQ(lists->Settings->L2, 2.0);
  EXPECT_EQ(Text(6), "/10/30/100");  // pulses up to 20000 / 40
  EXPECT_EQ(Text(5), "/AUTO/0.64/1.3");
  EXPECT_EQ(lists->Settings->Mode, 1);
  // 72 and 92 take a length in km, not an index. 40 is in the list, while 100 is not and ends up
  // at 120.
  Set(72, 40);
  EXPECT_EQ(Text(21), "40");
  Set(92, 100);
  EXPECT_EQ(Text(21), "120");
  // Above 80 km the engine takes the last accepted mode.
  EXPECT_EQ(lists->Settings->Mode, 3);
}

TEST_F(ParamLists, MarkersThatCrossReturnToTheEnds)
{
  Set(3, 4);  // L1 = 20 km: the end-marker list starts after it
  EXPECT_DOUBLE_EQ(lists->Settings->L1, 20.0);
  EXPECT_EQ(Text(4), "/25.00000/30.00000/35.00000/40.00000");
  // The marker value is in units of 0.00001 km, so 500000 is 5 km.
  Set(18, 500000);  // L2 = 5 km, before L1: the end marker goes to the range length
  EXPECT_DOUBLE_EQ(lists->Settings->L2, 40.0);
  EXPECT_EQ(Text(23), "40.00000");
  // Puts the start marker back to 0 first, so that the 10 km set next does not cross it.
  Set(17, 0);
  Set(18, 1000000);  // L2 = 10 km
  EXPECT_DOUBLE_EQ(lists->Settings->L2, 10.0);
  Set(17, 3500000);  // L1 = 35 km, after L2: the start marker returns to 0
  EXPECT_DOUBLE_EQ(lists->Settings->L1, 0.0);
  EXPECT_EQ(Text(22), "0.00000");
  // The marker being set is the one that gives way. The other keeps its place.
  EXPECT_DOUBLE_EQ(lists->Settings->L2, 10.0);
}

TEST_F(ParamLists, OwnResolutionChoiceBySpanPulseAndFilter)
{
  Set(2, 2);  // 10 km: modes 0, 1 and 2 are accepted
  EXPECT_EQ(Text(5), "/AUTO/0.64/1.3/1.3");
  // With three accepted modes the engine's own choice is the middle one.
  EXPECT_EQ(lists->Settings->Mode, 1);
  Set(6, 0);  // a 10 ns pulse without hardware filter takes the finest mode
  EXPECT_EQ(lists->Settings->Mode, 0);
  // This parameter works the other way round: 0 switches the hardware filters on, and the value
  // was 1 after loading.
  Set(12, 0);  // hardware filters on: the middle mode again
  EXPECT_STREQ(lists->Settings->FlagSection->FindKey("HW_Filter")->GetValue(), "1");
  EXPECT_EQ(lists->Settings->Mode, 1);
  // AUTO takes index 0 of the list, so index 3 is the third accepted mode, which is mode 2.
  Set(24, 3);  // a chosen resolution ends the engine's own choice
  EXPECT_EQ(lists->Settings->AutoResolution, 0);
  EXPECT_EQ(lists->Settings->Mode, 2);
}

TEST(ParamListsBuiltIn, TablesOfModel600WithoutSettingsFile)
{
  EngineMachine machine;
  std::string model = otdrcore_test::Fixture("Model.ini");
  // Both texts are 9 characters long. The added section names a settings file that does not exist,
  // which makes the lists fall back to the built-in tables.
  model.replace(model.find("MODEL=500"), 9, "MODEL=600");
  model += "\n[600]\nFILE=absent.ini\nFINILAS=lasers.ini\nFMEAS=meas.ini\n";
  machine.EtcText("Model.ini", model);
  machine.EtcFixture("unit.ini");
  TInstrument instrument(kLib, kEtc);
  TMeasParamLists lists(&instrument, nullptr);
  lists.Reload(false);
  EXPECT_EQ(lists.Settings->LoadStatus, 1);
  // Ranges up to the 1310 nm laser's 120 km.
  EXPECT_EQ(lists.GetParamText(2).Text, "/2.0/5.0/10/30/60/90/120");
  lists.SetParam(2 - 1, 2);  // 10 km: all five modes fit, three stay
  lists.SetParam(6 - 1, 0);  // the 10 ns pulse computes as 20 ns
  // Of the five modes 0 to 4, the first, the middle and the last are kept.
  EXPECT_EQ(lists.AcceptedCount, 3);
  EXPECT_EQ(lists.AcceptedModes[0], 0);
  EXPECT_EQ(lists.AcceptedModes[1], 2);
  EXPECT_EQ(lists.AcceptedModes[2], 4);
  EXPECT_EQ(lists.Settings->Mode, 2);
  lists.SetParam(2 - 1, 6);  // 120 km
  // 120 km is above the 80 km limit, so the last accepted mode is used and not the middle one.
  EXPECT_EQ(lists.Settings->Mode, lists.AcceptedModes[lists.AcceptedCount - 1]);
}

TEST_F(ParamLists, LaserChangeLoadsThatLasersSettings)
{
  // Choosing a laser replaces the range, the pulses and the group index with those stored for it,
  // not just its name.
  Set(1, 0);
  EXPECT_EQ(Text(20), "SM1310");
  EXPECT_EQ(instrument->Unit->ActiveLaser, 0);
  EXPECT_EQ(Text(21), "5.0");
  EXPECT_EQ(Text(6), "/10/30/100");
  EXPECT_EQ(Text(25), "10");
  EXPECT_EQ(lists->Settings->GroupIndex, 146770);
}

TEST_F(ParamLists, FilterSwitchesWriteOnlyExistingKeys)
{
  Set(12, 0);
  EXPECT_STREQ(lists->Settings->FlagSection->FindKey("HW_Filter")->GetValue(), "1");
  // The second filter key is not in the laser's section, and switching the filters on does not
  // create it.
  EXPECT_EQ(lists->Settings->FlagSection->FindKey("HW_Filter2"), nullptr);
  Set(13, 1);
  EXPECT_STREQ(lists->Settings->FlagSection->FindKey("lowPower")->GetValue(), "1");
  EXPECT_EQ(Text(13), "1");
}

TEST_F(ParamLists, ModuleFileHoldsTheMeasSectionAlone)
{
  TTH thresholds("/Hard Disk/Software/reflect/etc/ThresH.ini");
  // Written after the thresholds object was created, so the values checked below must have been
  // read later, while the module file was being written.
  machine.EtcText("ThresH.ini", "[SM1550]\nTHLoss=0.35\nMinPin=12\n");
  lists->Thresholds = &thresholds;
  // This section must be gone afterwards, as the file is replaced and not extended.
  machine.EtcText("meas.ini", "[Old]\nkey=1\n");
  lists->WriteModuleFile(0);
  EXPECT_EQ(machine.EtcFile("meas.ini"), otdrcore_test::Fixture("meas_expected.ini"));
  // The laser settings went back to the laser file, the thresholds took the laser's section.
  const std::string lasers = machine.EtcFile("lasers.ini");
  EXPECT_NE(lasers.find("[MAIN]\r\nOMID=SM/1310/1550\r\nLaserName=SM1550\r\n"), std::string::npos);
  EXPECT_NE(lasers.find("IniCM=2\r\n"), std::string::npos);
  EXPECT_DOUBLE_EQ(thresholds.THLoss, 0.35);
  EXPECT_EQ(thresholds.MinPin, 12);
  // THRef is not in the laser's section, so it stays at -60.
  EXPECT_DOUBLE_EQ(thresholds.THRef, -60);
}

TEST_F(ParamLists, ModeOneWritesOnlyTheModuleFile)
{
  // Taken before the call, so that the comparison shows the laser file unchanged to the last byte.
  const std::string lasers = machine.EtcFile("lasers.ini");
  lists->WriteModuleFile(1);
  EXPECT_EQ(machine.EtcFile("meas.ini"), otdrcore_test::Fixture("meas_expected.ini"));
  EXPECT_EQ(machine.EtcFile("lasers.ini"), lasers);
}

TEST_F(ParamLists, MissingLaserFileIsLoggedAndTheTableStays)
{
  std::filesystem::remove(machine.Etc("lasers.ini"));
  // The laser table loaded by SetUp is kept, so the laser name is still known although its file is
  // gone.
  lists->Reload(true);
  EXPECT_EQ(Text(21), "10");  // the settings file's IniLm
  EXPECT_EQ(Text(20), "SM1550");
}

// A trace of the 1550 nm laser measured on the 40 km range.
std::unique_ptr<TSorData> Trace1550()
{
  auto trace = std::make_unique<TSorData>();
  trace->GeneralParameters->NW = 1550;
  TSorBlockFixedParameters& f = *trace->FixedParameters;
  f.GI = 146850;
  f.BC = 815;
  f.AO = 0;
  // Turns 40 km back into trace time: 40 / 2.997925e-5 x 1.4685 is about 1959355, with the
  // fraction cut off.
  f.AR = static_cast<int32_t>(40.0 / 2.9979250000000003e-5 * 1.4685);
  // Sizes the pulse arrays, which has to happen before their first elements are written.
  f.SetPulseWidthsCount(1);
  f.PWU[0] = 100;
  f.DS[0] = 500000;
  f.NPPW[0] = 20000;
  f.NAV = 64;
  // The averaging count is NAV divided by this value, so 1 keeps it at 64.
  trace->ZRVParameters->NASF = 1;
  return trace;
}

TEST_F(ParamLists, SettingsFromATrace)
{
  // Starts from the other laser, so that the trace has to switch the laser as well as the
  // settings.
  Set(1, 0);
  auto trace = Trace1550();
  ASSERT_EQ(lists->TakeFromTrace(*trace), 0);
  EXPECT_EQ(Text(20), "SM1550");
  EXPECT_EQ(Text(21), "40");
  EXPECT_EQ(Text(25), "100");
  EXPECT_EQ(Text(26), "64");
  // The trace holds 815 and the settings hold thousandths, so the value is multiplied by 100.
  EXPECT_EQ(lists->Settings->BackscatterCoef, 81500);
  EXPECT_EQ(lists->Settings->GroupIndex, 146850);
}

TEST_F(ParamLists, TracesThatCannotBeTakenOver)
{
  // The refused traces are fresh ones with a single field changed, so the code returned belongs to
  // that field.
  auto fast = Trace1550();
  fast->ZRVParameters->Flags = 0x0001;
  EXPECT_EQ(lists->TakeFromTrace(*fast), 880);
  auto other = Trace1550();
  // Neither of the two lasers has 1625 nm.
  other->GeneralParameters->NW = 1625;
  EXPECT_EQ(lists->TakeFromTrace(*other), 879);
  auto pulse = Trace1550();
  // 55 ns is not in the pulse list. It is refused and not moved to the nearest pulse.
  pulse->FixedParameters->PWU[0] = 55;
  EXPECT_EQ(lists->TakeFromTrace(*pulse), 878);
  // Without the averaging divisor there is no count to take: refused, no division.
  auto noDivisor = Trace1550();
  noDivisor->ZRVParameters->NASF = 0;
  EXPECT_EQ(lists->TakeFromTrace(*noDivisor), 878);
}

}  // namespace
