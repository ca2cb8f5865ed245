// The settings table: built-in contents by model, its computations, the
// settings table file and the laser sections.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "otdr_unit/TArrayParameters.h"

using otdrcore_test::EngineMachine;

namespace {

// Follows TArrayParameters through the stages that fill it: tables built from a model code, a
// settings file that takes their place, and a laser section that adjusts the result. The file
// tests put an ini into a temporary EngineMachine and read it back through the instrument's path,
// so the machine must exist before the read and outlive it. Result codes run in opposite
// directions: a read answers 1 on success and a save answers 0, while LoadStatus is 0 after a good
// read and 1 after a failed one.
const std::string kSettings = "/Hard Disk/Software/reflect/etc/settings.ini";
const std::string kLasers = "/Hard Disk/Software/reflect/etc/lasers.ini";

TEST(SettingsTable, BuiltInTablesByModelCode)
{
  // The rows pin where one built-in table gives way to the next: 500 and 598 share a table, 599
  // starts another, and 499, below the 500 series, gets the same figures as 599. Model 600 differs
  // from 599 in its first pulse (20 against 15) and has one mode fewer.
  struct Case {
    int32_t model;
    int16_t ranges;
    double lastRange;
    int16_t pulses;
    double firstPulseValue;
    int16_t modes;
    int16_t defaultMode;
    int16_t averages;
  } cases[] = {
      {500, 7, 180, 6, 30, 3, 1, 11}, {598, 7, 180, 6, 30, 3, 1, 11}, {599, 9, 240, 7, 15, 6, 2, 9},
      {600, 9, 240, 7, 20, 5, 2, 9},  {499, 9, 240, 7, 15, 6, 2, 9},
  };
  for (const Case& c : cases) {
    TArrayParameters t(c.model);
    EXPECT_EQ(t.RangeCount, c.ranges) << c.model;
    EXPECT_DOUBLE_EQ(t.Ranges.back().Label, c.lastRange) << c.model;
    // A range is kept twice, as a label in km and as a value 10000 times larger, so 180 km is
    // 1800000. The computations below work with the value.
    EXPECT_DOUBLE_EQ(t.Ranges.back().Value, c.lastRange * 10000) << c.model;
    EXPECT_EQ(t.PulseCount, c.pulses) << c.model;
    EXPECT_DOUBLE_EQ(t.Pulses[0].Value, c.firstPulseValue) << c.model;
    EXPECT_EQ(t.ModeCount, c.modes) << c.model;
    EXPECT_EQ(t.DefaultMode, c.defaultMode) << c.model;
    EXPECT_EQ(t.Mode, c.defaultMode) << c.model;
    EXPECT_EQ(t.AvrCount, c.averages) << c.model;
    EXPECT_EQ(t.AutoResolution, 1);
    EXPECT_EQ(t.ScaleAVR, 4096);
    EXPECT_EQ(t.GroupIndex, 146800);
    EXPECT_EQ(t.BackscatterCoef, 80000);
    EXPECT_FALSE(t.FlagSection);
  }
  TArrayParameters t600(600);
  EXPECT_DOUBLE_EQ(t600.Ranges[3].Label, 30);
}

TEST(SettingsTable, PulseCountLimits)
{
  TArrayParameters t(600);  // pulse values 20, 40, 100, 300, 1000, 3000, 10000
  EXPECT_EQ(t.CountPulses(0, 49, false), 0);
  // With a limit of 20000 the whole table of seven fits, the longest pulse being 10000.
  EXPECT_EQ(t.CountPulses(20000, 1, true), 7);
  EXPECT_EQ(t.CountPulses(1000, 1, true), 5);  // up to 1050 ns
  // The selected range now sets the limit, although the first argument would allow 20000: 1000 is
  // still below 2040.8 and 3000 is not, which leaves five pulses.
  t.Range = 2;                                 // 10 km: 100000 / 49 = 2040.8
  EXPECT_EQ(t.CountPulses(20000, 49, false), 5);
}

TEST(SettingsTable, DefaultScaleAVR)
{
  TArrayParameters t(599);
  t.Range = 5;  // 90 km
  t.Mode = 1;   // Serial 2
  EXPECT_EQ(t.CalcDefaultSAVR(), 1023);
  t.Range = 0;  // 2 km: x = 4096 x 2 x 20000e-9 < 9
  EXPECT_EQ(t.CalcDefaultSAVR(), 4096);
  t.Range = 4;  // 40 km, Serial 8: x = 4096 x 8 x 400000e-9 = 13.1; 4096 / 2 - 1
  t.Mode = 4;
  EXPECT_EQ(t.CalcDefaultSAVR(), 2047);
  // The pass time still uses the ScaleAVR of 4096 and not the 2047 just computed, so
  // CalcDefaultSAVR returns its proposal without storing it. The product is about 13.1.
  EXPECT_NEAR(t.PassTime(), 8.0 * 400000 * 4096 * 1e-9, 1e-12);
}

TEST(SettingsFile, ReadReplacesTheBuiltInTables)
{
  EngineMachine m;
  m.EtcFixture("settings.ini");
  TArrayParameters t(500);
  ASSERT_EQ(t.ReadSettingsFile(kSettings.c_str()), 1);
  EXPECT_EQ(t.LoadStatus, 0);
  EXPECT_DOUBLE_EQ(t.NomTakt, 25);
  // The built-in table for model 500 has 7 ranges, 3 modes, 6 pulses and 11 averages. The counts
  // expected here differ from those, so a table left unread would show.
  EXPECT_EQ(t.RangeCount, 5);
  EXPECT_EQ(t.Range, 2);
  EXPECT_DOUBLE_EQ(t.L2, 10);
  EXPECT_EQ(t.ModeCount, 4);
  EXPECT_EQ(t.Modes[3].X, 4);
  EXPECT_EQ(t.PulseCount, 5);
  EXPECT_EQ(t.AvrCount, 5);
  EXPECT_EQ(t.AvrValues[4], 256);
  EXPECT_EQ(t.TimeCount, 4);
  EXPECT_EQ(t.FastCount, 4);
  EXPECT_EQ(t.FastValues[3], 2000);
  EXPECT_EQ(t.GroupIndex, 146820);
  EXPECT_EQ(t.BackscatterCoef, 79550);
  ASSERT_TRUE(t.FlagSection);
  EXPECT_EQ(t.FlagSection->GetKeyCount(), 3);
}

TEST(SettingsFile, MissingSectionsTakeTheirDefaults)
{
  EngineMachine m;
  // An ini that can be read but lacks the table sections does not leave the built-in tables of
  // model 600 standing: its 9 ranges shrink to a single one of 10 km, and its 9 averages become 7.
  m.EtcText("settings.ini", "[Model]\n");
  TArrayParameters t(600);
  ASSERT_EQ(t.ReadSettingsFile(kSettings.c_str()), 1);
  const int16_t averages[] = {1, 2, 4, 8, 16, 32, 64};
  ASSERT_EQ(t.AvrCount, 7);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(t.AvrValues[i], averages[i]);
  ASSERT_EQ(t.TimeCount, 1);
  EXPECT_EQ(t.TimeValues[0], 30);
  EXPECT_EQ(t.RangeCount, 1);
  EXPECT_DOUBLE_EQ(t.Ranges[0].Value, 100000.0);
  EXPECT_DOUBLE_EQ(t.L2, 10.0);
  // The flag section exists even with no keys in it, so code that looks up a switch after a read
  // has an object to ask.
  ASSERT_TRUE(t.FlagSection);
  EXPECT_EQ(t.FlagSection->GetKeyCount(), 0);
  EXPECT_EQ(t.GroupIndex, 146800);
}

TEST(SettingsFile, UnreadableFileKeepsTheTable)
{
  EngineMachine m;
  TArrayParameters t(500);
  // No settings.ini was put into this machine. The failed read reports through both the result and
  // LoadStatus, and the 7 built-in ranges stay usable.
  EXPECT_EQ(t.ReadSettingsFile(kSettings.c_str()), 0);
  EXPECT_EQ(t.LoadStatus, 1);
  EXPECT_EQ(t.RangeCount, 7);
  EXPECT_EQ(t.LoadLaserSection(kLasers.c_str(), "SM1310"), 0);
}

TEST(SettingsFile, AnnouncedCountsAreBounded)
{
  EngineMachine m;
  // The announced count sizes the table, so it is limited at both ends: -3 becomes an empty table,
  // and 30000 stops at MaxTableEntries.
  m.EtcText("settings.ini", "[Lmax]\nNLm=-3\n\n[Pulse]\nNTP=30000\n");
  TArrayParameters t(500);
  ASSERT_EQ(t.ReadSettingsFile(kSettings.c_str()), 1);
  EXPECT_EQ(t.RangeCount, 0);
  EXPECT_TRUE(t.Ranges.empty());
  EXPECT_EQ(t.PulseCount, TArrayParameters::MaxTableEntries);
  EXPECT_DOUBLE_EQ(t.L2, 0.0);  // no range to take it from
}

TEST(LaserSection, IndexesAreKeptInsideTheirTables)
{
  EngineMachine m;
  // Both indexes lie past their tables but are handled differently. The range is pulled back to
  // the last entry, 8, and L2 follows it to 240, while the pulse comes out as the 3 set
  // beforehand.
  m.EtcText("lasers.ini", "[L]\nIniLm=20\nIniTP=20\n");
  TArrayParameters t(600);  // 9 ranges, 7 pulses
  t.Pulse = 3;
  t.L2 = 1.0;
  ASSERT_EQ(t.LoadLaserSection(kLasers.c_str(), "L"), 1);
  EXPECT_EQ(t.Range, 8);
  EXPECT_EQ(t.Pulse, 3);
  EXPECT_DOUBLE_EQ(t.L2, 240.0);
}

TEST(LaserSection, MissingSectionResetsTheLaserFlags)
{
  EngineMachine m;
  m.EtcText("lasers.ini", "[Other]\nIniLm=1\n");
  TArrayParameters t(599);
  // These values are set away from what the load should leave, so a field that is not reset shows
  // up. Range is the exception: it keeps its 4, and L2 is taken from it as 40 km.
  t.WLFlag = 1;
  t.flAuto = 1;
  t.AvrComputed = 9;
  t.AutoResolution = 0;
  t.SetTimeText("12:00");
  t.Range = 4;
  // A file without the named section still counts as a successful load. The answer 0 is seen
  // above, where the file itself is missing.
  ASSERT_EQ(t.LoadLaserSection(kLasers.c_str(), "SM1310"), 1);
  EXPECT_STREQ(t.TimeText, "00:00");
  EXPECT_EQ(t.WLFlag, 0);
  EXPECT_EQ(t.flAuto, 0);
  EXPECT_EQ(t.AvrComputed, 0);
  EXPECT_EQ(t.AutoResolution, 1);
  EXPECT_EQ(t.Range, 4);
  EXPECT_DOUBLE_EQ(t.L2, 40.0);
  EXPECT_EQ(t.GroupIndex, 146800);
  EXPECT_EQ(t.BackscatterCoef, 80000);
}

TEST(LaserSection, BackscatterCoefficientSurvivesWriteAndRead)
{
  // -100 dB and beyond used to grow by one step on every round trip.
  const int32_t coefficients[] = {80000, 79550, 100000, 100001, 123456, 65535};
  for (int32_t bc : coefficients) {
    EngineMachine m;
    TArrayParameters t(599);
    t.BackscatterCoef = bc;
    // Three rounds on the same object let an error of one step add up instead of passing as a
    // single rounding.
    for (int round = 0; round < 3; ++round) {
      ASSERT_EQ(t.SaveLaserFile(kLasers.c_str(), "SM/1310/1550", "SM1310"), 0);
      ASSERT_EQ(t.LoadLaserSection(kLasers.c_str(), "SM1310"), 1);
    }
    EXPECT_EQ(t.BackscatterCoef, bc);
  }
  // The coefficient is the dB value times -1000 and the group index is the refractive index times
  // 100000. Results must be exact, as one step off would be written to the file and read back.
  EXPECT_EQ(BackscatterCoefOfDb(-80), 80000);
  EXPECT_EQ(BackscatterCoefOfDb(-79.55), 79550);
  EXPECT_EQ(BackscatterCoefOfDb(-100), 100000);
  EXPECT_EQ(GroupIndexOfValue(1.4682), 146820);
}

TEST(LaserSection, LongTimeTextIsCutToItsField)
{
  EngineMachine m;
  m.EtcText("lasers.ini", "[L]\nTimeA=" + std::string(300, '7') + "\n");
  TArrayParameters t(599);
  ASSERT_EQ(t.LoadLaserSection(kLasers.c_str(), "L"), 1);
  // One place of the field goes to the terminating zero, so 300 digits are cut to TimeTextSize -
  // 1.
  EXPECT_EQ(std::string(t.TimeText), std::string(TArrayParameters::TimeTextSize - 1, '7'));
}

TEST(LaserSection, SwitchKeysMergeWithTheSettingsFile)
{
  // A laser value of 1 means on and does not lower a stronger setting: over 2 it leaves 2, over 0
  // it gives 1. Other laser texts, the empty one included, replace the table's value.
  struct Case {
    const char* table;
    const char* laser;
    const char* merged;
  } cases[] = {
      {"1", "0", "0"}, {"2", "1", "2"}, {"0", "1", "1"}, {"1", "", ""}, {"3", "x", "x"},
  };
  for (const Case& c : cases) {
    EngineMachine m;
    m.EtcText("lasers.ini", std::string("[L]\nHW_Filter=") + c.laser + "\n");
    TArrayParameters t(599);
    t.FlagSection = std::make_unique<TIniSection>("Flags");
    t.FlagSection->SetString("HW_Filter", c.table);
    t.FlagSection->SetString("Other", "5");
    ASSERT_EQ(t.LoadLaserSection(kLasers.c_str(), "L"), 1);
    EXPECT_STREQ(t.FlagSection->FindKey("HW_Filter")->GetString(""), c.merged) << c.table << " / " << c.laser;
    // A switch that the laser section does not mention has to survive the merge.
    EXPECT_STREQ(t.FlagSection->FindKey("Other")->GetValue(), "5");
  }
}

TEST(LaserFile, ReadLaserFollowsTheFileWhenItKnowsTheUnit)
{
  EngineMachine m;
  m.EtcFixture("settings.ini");
  m.EtcFixture("lasers.ini");
  TArrayParameters t(500);
  ASSERT_EQ(t.ReadSettingsFile(kSettings.c_str()), 1);
  TString name("SM1310");
  // The name goes in as a wish and comes back as the laser in use. For this unit text the file's
  // choice replaces SM1310 with SM1550, and the values loaded belong to that laser.
  ASSERT_EQ(t.ReadLaser(kLasers.c_str(), "1310/1550", name), 1);
  EXPECT_STREQ(name.c_str(), "SM1550");
  EXPECT_EQ(t.Range, 3);
  EXPECT_EQ(t.GroupIndex, 146850);
  EXPECT_EQ(t.BackscatterCoef, 81500);
  // The laser's switch replaces the settings file's.
  EXPECT_STREQ(t.FlagSection->FindKey("HW_Filter")->GetValue(), "0");
  TString other("SM1310");
  // For a unit text the file does not know, the caller's name stands and its own section is
  // loaded. The result is 1 in both cases, so the name tells them apart.
  ASSERT_EQ(t.ReadLaser(kLasers.c_str(), "MM/850", other), 1);
  EXPECT_STREQ(other.c_str(), "SM1310");
  EXPECT_EQ(t.Range, 1);
}

TEST(LaserFile, SaveWritesTheMainSectionAndTheLaserKeys)
{
  // The whole text is compared, so key order, number format and line ends are fixed along with the
  // values: 146800 is written as 1.468 and 80000 as -80. flFast is 1 in the object but goes out as
  // 0 here.
  EngineMachine m;
  TArrayParameters t(599);
  t.FlagSection = std::make_unique<TIniSection>("Flags");
  t.FlagSection->SetString("HW_Filter", "1");
  t.TimeMode = 0;
  t.flFast = 1;
  t.SetTimeText("00:30");
  ASSERT_EQ(t.SaveLaserFile(kLasers.c_str(), "SM/1310/1550", "SM1550"), 0);
  // The ini writer ends its lines with CR LF.
  EXPECT_EQ(m.EtcFile("lasers.ini"),
            "[MAIN]\r\nOMID=SM/1310/1550\r\nLaserName=SM1550\r\n\r\n"
            "[SM1550]\r\nIniLm=3\r\nLbeg=0\r\nLend=0\r\nIniCM=2\r\nIniTP=1\r\nIniFlag=0\r\n"
            "IniAVR=2\r\nScaleAVR=4096\r\nIniTime=2\r\nFTime=2\r\nIndex=1.468\r\nBC=-80\r\n"
            "TimeA=00:30\r\nWLFlag=0\r\nflAuto=0\r\nflFast=0\r\nNAVRifTime=0\r\nIsAutoCM=1\r\n"
            "HW_Filter=1\r\n\r\n");
  // The folder does not exist and the save does not create it. A failed save also marks
  // LoadStatus.
  EXPECT_EQ(t.SaveLaserFile("/Hard Disk/none/lasers.ini", "x", "y"), 1);
  EXPECT_EQ(t.LoadStatus, 1);
}

}  // namespace
