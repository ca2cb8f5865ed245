// The parameter set of the connected instrument and the [MEAS] file it
// writes for the measurement module: built-in tables, description, laser
// and preset files, selections by value, flag keys and switch keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LinkWorld.h"
#include "Sd_otdr/TArrayParameters.h"
#include "Sd_otdr/TParametersMF.h"
#include "otdr_unit/TMeasSwitches.h"
#include "otdr_unit/TUnitOTDR.h"

namespace {

// Runs the parameter classes against real ini files in the program folder of the fixture and
// checks the selections, flags and files that result. TArrayParameters fills its tables from
// built-in values or a description file, and then a preset, a laser section or a direct selection
// moves the indexes into those tables. TParametersMF takes the current selection together with a
// unit and writes the [MEAS] text, which is compared byte for byte. The last two tests need no
// folder: they check that records copy in full and that switch words survive the trip through ini
// keys.
class Parameters : public LinkWorld {
protected:
  // The relative part is appended as it stands, so the folder text has to end with a separator.
  // Tests write with forward slashes through program.Write and hand the same file to the classes
  // with backslashes.
  std::string Path(const std::string& relative) const { return std::string(program.Folder().c_str()) + relative; }
  // The unit of the simulated module's description.
  std::unique_ptr<TUnitOTDR> Unit() const
  {
    program.Write("etc/unit.ini", kModuleDescription);
    auto unit = std::make_unique<TUnitOTDR>();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns the unit.
    EXPECT_EQ(unit->LoadFile(Path("etc\\unit.ini").c_str()), 1);
    return unit;
  }
};

TEST_F(Parameters, BuiltInTablesOfAModel500Instrument)
{
  // The named file does not exist, so the built-in tables stay in place and LoadStatus reports the
  // failed load with a nonzero value.
  lumivex::TArrayParameters p(510, Path("etc\\none.ini").c_str());
  EXPECT_NE(p.LoadStatus, 0);
  ASSERT_EQ(p.Ranges.size(), 7u);
  EXPECT_EQ(p.Ranges.front().Label, 2);
  EXPECT_EQ(p.Ranges.back().Label, 180);
  EXPECT_EQ(p.CurrentRange().Label, 20);
  EXPECT_EQ(p.CurrentPulse().Label, 90);
  EXPECT_EQ(p.ValueAt(p.AvrValues, p.Avr), 4);
  EXPECT_EQ(p.ValueAt(p.TimeValues, p.Time), 30);
  EXPECT_EQ(p.ValueAt(p.FastValues, p.Fast), 1000);
  // The index is held as an integer scaled by 100000: 1.468 becomes 146800. The backscatter
  // coefficient is scaled by 1000 and loses its sign, so -80 dB becomes 80000.
  EXPECT_EQ(p.GroupIndex, 146800);
  EXPECT_EQ(p.BackscatterCoef, 80000);
  EXPECT_EQ(p.GetCursor(0), 0);
  EXPECT_EQ(p.GetCursor(1), 20);
  // The scaled cursor is in units of 1/10000 km: 20 x 10000 = 200000.
  EXPECT_EQ(p.GetCursorScaled(1), 200000);
  EXPECT_EQ(p.NomTakt, 30.0);
  EXPECT_EQ(p.Mode, 1);  // resolution default of the 500 family
  EXPECT_EQ(p.FlagSection, nullptr);
  EXPECT_EQ(p.SamplingInterval(0), 0.0);  // X is 0 in this family: no interval rather than a division by 0
}

TEST_F(Parameters, PresetsSelectTheNearestValues)
{
  // range and pulse are labels from the tables, while resolution is an index among the
  // resolutions. Cases that leave out a key show what the preset then falls back to: range 90, the
  // last allowed resolution, pulse 1000 and 4 averages.
  struct Case {
    const char* preset;
    double range;
    int resolution;
    double pulse;
    int averages;
  } cases[] = {
      {"Lmax=85\r\n", 90, 2, 1000, 4},               // 85 km: 90 km; Res 9999: the last allowed
      {"Lmax=20\r\nRes=0\r\n", 20, 0, 1000, 4},      // the first allowed for 20 km
      {"Lmax=40\r\nAVR=5\r\n", 40, 2, 1000, 4},      // 5 is 1 from 4, 3 from 8
      {"Pulse=200\r\nAVR=700\r\n", 90, 2, 90, 512},  // 110 from 90, 130 from 330
      {"Lmax=1000\r\nPulse=5\r\n", 180, 2, 30, 4},   // beyond the tables: the ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    program.Write("etc/auto.ini", std::string("[MEAS_A]\r\n") + c.preset);
    lumivex::TArrayParameters p(510, nullptr);
    // The suffix is appended to MEAS to find the section, so "_A" reads [MEAS_A] and an empty
    // suffix would read [MEAS].
    ASSERT_EQ(p.ReadPreset(Path("etc\\auto.ini").c_str(), "_A"), 1);
    EXPECT_EQ(p.CurrentRange().Label, c.range);
    EXPECT_EQ(p.Mode, c.resolution);
    EXPECT_EQ(p.CurrentPulse().Label, c.pulse);
    EXPECT_EQ(p.ValueAt(p.AvrValues, p.Avr), c.averages);
    // The right-hand limit L2 follows the selected range, not the number in the preset: Lmax=85
    // gives 90 here too.
    EXPECT_EQ(p.L2, c.range);
  }
}

TEST_F(Parameters, AveragingScaleFollowsThePresetOnlyWithoutSAVR)
{
  // The two sections differ only in SAVR, so a difference in ScaleAVR can come only from that key.
  program.Write("etc/auto.ini", "[MEAS]\r\nLmax=180\r\nSAVR=100\r\n[MEAS2]\r\nLmax=180\r\n");
  lumivex::TArrayParameters kept(510, nullptr);
  kept.ScaleAVR = 1234;
  ASSERT_EQ(kept.ReadPreset(Path("etc\\auto.ini").c_str(), ""), 1);
  // With SAVR present the earlier value stays: neither the 100 of the key nor the computed 511
  // replaces 1234.
  EXPECT_EQ(kept.ScaleAVR, 1234);
  lumivex::TArrayParameters computed(510, nullptr);
  ASSERT_EQ(computed.ReadPreset(Path("etc\\auto.ini").c_str(), "2"), 1);
  // 180 km (1800000) with resolution Serial 4: 4096 / 2 / 4 - 1.
  EXPECT_EQ(computed.ScaleAVR, 511);
  EXPECT_EQ(computed.ReadPreset(Path("etc\\missing.ini").c_str(), ""), 0);
  EXPECT_NE(computed.LoadStatus, 0);
}

TEST_F(Parameters, DescriptionFileReplacesTablesAndBoundsItsSelections)
{
  // The initial selections are out of bounds on purpose. Each is pulled to the nearest valid
  // index: IniLm=50 with two ranges gives 1, IniCM=-3 gives 0, IniTP=9 with two pulses gives 1,
  // IniAVR=7 with three entries gives 2.
  program.Write("etc/param.ini",
                "[Model]\r\nNomTakt=25\r\n[Lmax]\r\nIniLm=50\r\nNLm=2\r\nLabel0=5\r\nValue0=50000\r\n"
                "Label1=25\r\nValue1=250000\r\n[Cikl]\r\nIniCM=-3\r\nNCM=1\r\nTakt0=2\r\nSerial0=4\r\nX0=1\r\n"
                "[Pulse]\r\nIniTP=9\r\nNTP=2\r\nLabel0=10\r\nValue0=12\r\nLabel1=100\r\nValue1=101\r\n"
                "[Average]\r\nNAVR=3\r\nIniAVR=7\r\nNTime=2\r\nTime0=10\r\nTime1=20\r\nIniTime=5\r\n"
                "[Index]\r\nIndex=1.4685\r\nBC=-81.5\r\n[Flags]\r\nHW_Filter=2\r\nvG=1\r\nlowPower=\r\n");
  lumivex::TArrayParameters p(720, Path("etc\\param.ini").c_str());
  EXPECT_EQ(p.LoadStatus, 0);
  EXPECT_EQ(p.Range, 1);
  EXPECT_EQ(p.Mode, 0);
  EXPECT_EQ(p.Pulse, 1);
  EXPECT_EQ(p.Avr, 2);
  EXPECT_EQ(p.Time, 1);
  EXPECT_EQ(p.NomTakt, 25);
  // Takt x NomTakt / Serial / X with the values of the file: 2 x 25 / 4 / 1 = 12.5. X is a
  // divisor, which is why the built-in table with X 0 has a case of its own.
  EXPECT_EQ(p.SamplingInterval(0), 2 * 25.0 / 4 / 1);
  EXPECT_EQ(p.RangeStep(3, 1), 3.0 / 10 * 25);
  EXPECT_EQ(p.GroupIndex, 146850);
  EXPECT_EQ(p.BackscatterCoef, 81500);
  // Flag keys: a key without text answers its default, a missing one 0.
  EXPECT_EQ(p.HasFlag("vG"), 1);
  EXPECT_EQ(p.GetFlag("HW_Filter", 1), 2);
  EXPECT_EQ(p.GetFlag("lowPower", 7), 7);
  EXPECT_EQ(p.GetFlag("vA", 7), 0);
  // Setting a flag never creates its key: the call answers -1 and the key is still absent
  // afterwards. Only keys that the description file lists can be changed.
  EXPECT_EQ(p.SetFlag("vA", 1), -1);
  EXPECT_EQ(p.HasFlag("vA"), 0);
  EXPECT_EQ(p.SetFlag("vG", 3), 1);
  EXPECT_EQ(p.GetFlag("vG", 0), 3);

  lumivex::TArrayParameters builtIn(720, nullptr);
  // Without a flag section there is nothing to set, so the call answers 0 and does not create a
  // section.
  EXPECT_EQ(builtIn.SetDefaultSwitches(), 0);
  EXPECT_EQ(builtIn.FlagSection, nullptr);
  EXPECT_EQ(p.SetDefaultSwitches(), 1);
  EXPECT_EQ(p.GetFlag("lowG", 0), 1);
  // The defaults overwrite what the file gave: HW_Filter was 2 and is 1 afterwards.
  EXPECT_EQ(p.GetFlag("HW_Filter", 0), 1);
}

TEST_F(Parameters, LaserSectionsAdjustTheFlagsAndNameTheNextLaser)
{
  program.Write("etc/param.ini",
                "[Lmax]\r\nNLm=3\r\nLabel0=5\r\nLabel1=10\r\nLabel2=20\r\n"
                "[Flags]\r\nHW_Filter=2\r\nSW_Filter=1\r\n");
  program.Write("etc/laser.ini",
                "[MAIN]\r\nOMID=SM/13/15\r\nLaserCount=2\r\nLaserName1=SM13\r\nLaserName2=SM15\r\n"
                "[SM13]\r\nHW_Filter=1\r\nSW_Filter=0\r\nIniLm=2\r\n[SM15]\r\nHW_Filter=0\r\nIniLm=99\r\n");
  struct Case {
    int n;
    int result;
    const char* name;
    int hwFilter;
    int swFilter;
    int range;
  } cases[] = {
      {1, -1, "SM13", 2, 0, 2},  // a nonzero flag is not lowered; a zero laser value sets 0
      {2, -1, "SM15", 0, 1, 2},  // 99 is past the table: its last range
      {3, 1, "SM13", 2, 0, 2},   // past the laser count: the first, and no further laser
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // A fresh object for each case, since ReadLaser changes flags and range and a second call
    // would start from the results of the first.
    lumivex::TArrayParameters p(720, Path("etc\\param.ini").c_str());
    TString name;
    EXPECT_EQ(p.ReadLaser(Path("etc\\laser.ini").c_str(), "SM/13/15", name, c.n), c.result);
    EXPECT_STREQ(name.c_str(), c.name);
    EXPECT_EQ(p.LaserCount, 2);
    // The default -1 is returned for a key without text, so it tells an emptied key from a flag
    // set to 0. For n=2 the laser section has no SW_Filter, and the flag keeps the 1 of the
    // description file.
    EXPECT_EQ(p.GetFlag("HW_Filter", -1), c.hwFilter);
    EXPECT_EQ(p.GetFlag("SW_Filter", -1), c.swFilter);
    EXPECT_EQ(p.Range, c.range);
  }
  // Another unit's laser file: the section named by the buffer.
  lumivex::TArrayParameters other(720, Path("etc\\param.ini").c_str());
  // Here name is an input as well as an output. The unit MM/85 does not match the OMID of the
  // file, so the text already in the buffer chooses [SM15], whose zero clears HW_Filter.
  TString name("SM15");
  EXPECT_EQ(other.ReadLaser(Path("etc\\laser.ini").c_str(), "MM/85", name, 1), 1);
  EXPECT_STREQ(name.c_str(), "SM15");
  EXPECT_EQ(other.GetFlag("HW_Filter", -1), 0);
}

TEST_F(Parameters, CopySelectionCarriesTheFilterFlagsOnlyIntoExistingKeys)
{
  lumivex::TArrayParameters from(720, nullptr);
  lumivex::TArrayParameters to(720, nullptr);
  from.FlagSection = std::make_unique<TIniSection>("Flags");
  // The source has three flags and the target shares only HW_Filter. HW_Filter2 is a filter flag
  // without a key in the target, and lowPower is missing there too, so neither may appear after
  // the copy.
  from.FlagSection->SetInt("HW_Filter", 2);
  from.FlagSection->SetInt("HW_Filter2", 1);
  from.FlagSection->SetInt("lowPower", 1);
  to.FlagSection = std::make_unique<TIniSection>("Flags");
  to.FlagSection->SetInt("HW_Filter", 0);
  to.FlagSection->SetInt("vG", 1);
  // Selection goes by label, not by index: 120 and 1000 are looked up in the tables.
  from.SelectRange(120, true);
  from.SelectPulse(1000);
  from.AvrInUse = 64;
  from.CopySelection(to);
  EXPECT_EQ(to.CurrentRange().Label, 120);
  EXPECT_EQ(to.L2, 120);
  EXPECT_EQ(to.CurrentPulse().Label, 1000);
  EXPECT_EQ(to.AvrInUse, 64);
  EXPECT_EQ(to.GetFlag("HW_Filter", -1), 2);
  EXPECT_EQ(to.HasFlag("HW_Filter2"), 0);
  EXPECT_EQ(to.HasFlag("lowPower"), 0);
}

// Golden files: the module reads them as they stand.
TEST_F(Parameters, MeasFileOfBuiltInTablesCarriesTheSwitchRecord)
{
  const auto unit = Unit();
  lumivex::TArrayParameters p(510, nullptr);
  // The time is computed from AvrInUse, while the AVR key carries the table selection. That is why
  // the file says AVR=4 next to a time for 16 averages; 4 averages would give about 6.6 s.
  p.AvrInUse = 16;
  lumivex::TParametersMF record;
  // The switches are set before Assign and still reach the file, so Assign must not reset them. A
  // filter value of 2 is written as SW_Filter2=1 and a value of 1 as HW_Filter=1.
  record.Switches.HWFilters = 1;
  record.Switches.SWFilters = 2;
  record.Assign(p, *unit);
  EXPECT_EQ(record.TimeS, 26);  // 200000 x 1e-9 x 2 x 4096 x 16 = 26.2 s
  ASSERT_EQ(record.WriteToFile(Path("etc\\meas.ini").c_str()), 0);
  // Lmax(nS) is the round trip of light through the fibre: 2 x 20000 m x 1.468 / 299792458 m/s =
  // 195869 ns, written with six significant digits. The module's file is compared whole, so the
  // order of keys and the blank line at the end count too.
  EXPECT_EQ(program.Read("etc/meas.ini"),
            "[MEAS]\r\nModel=510\r\nUnit=SM/13/15\r\nGI=1.468\r\nBC=-80\r\nLmax=20\r\nLmax(nS)=195869\r\n"
            "L1=0\r\nL2=195869\r\nExtraLM=0\r\nTakt=1\r\nSum=0\r\nSerial=2\r\nPulse=90\r\nPulse(nS)=90\r\n"
            "ExtraTP=0\r\nNumLaser=0\r\nWL=1310\r\nflTime=0\r\nAVR=4\r\nScaleAVR=4096\r\nTime(s)=26\r\n"
            "Fast(ms)=1000\r\nSW_Filter2=1\r\nHW_Filter=1\r\n\r\n");
}

TEST_F(Parameters, MeasFileOfADescriptionFileCarriesItsFlags)
{
  const auto unit = Unit();
  // Only [Flags] is given, so ranges, pulses, index and coefficient in the expected text come from
  // the built-in tables.
  program.Write("etc/param.ini", "[Flags]\r\nHW_Filter=1\r\nlowG=1\r\nvA=3\r\n");
  program.Write("etc/meas.ini", "[OLD]\r\nkept=1\r\n");
  lumivex::TArrayParameters p(720, Path("etc\\param.ini").c_str());
  lumivex::TParametersMF record;
  // The wavelength picks the laser of the unit, and NumLaser counts from 0: 1310 was 0 in the test
  // above, 1550 is 1 here.
  record.AssignForLaser(p, *unit, 1550);
  ASSERT_EQ(record.WriteToFile(Path("etc\\meas.ini").c_str()), 0);
  // The whole file is written again, not merged.
  EXPECT_EQ(program.Read("etc/meas.ini"),
            "[MEAS]\r\nModel=720\r\nUnit=SM/13/15\r\nGI=1.468\r\nBC=-80\r\nLmax=10\r\nLmax(nS)=97934.4\r\n"
            "L1=0\r\nL2=97934.4\r\nExtraLM=0\r\nTakt=2\r\nSum=1\r\nSerial=1\r\nPulse=100\r\nPulse(nS)=100\r\n"
            "ExtraTP=0\r\nNumLaser=1\r\nWL=1550\r\nflTime=0\r\nAVR=1\r\nScaleAVR=4096\r\nTime(s)=0\r\n"
            "Fast(ms)=1000\r\nHW_Filter=1\r\nlowG=1\r\nvA=3\r\nFlags=3\r\n\r\n");
}

// Each field of the module's record, the reserved bytes included, with a
// value no fresh record has: a copy keeps them all.
// clang-format off
#define DESKTOP_MEAS_RECORD_FIELDS(F) \
  F(Model, 7) F(GI, 1.4682) F(BC, -79.5) F(Lmax, 16.0) F(LmaxNs, 163000.5) F(L1, 10.25) \
  F(L2, 20.5) F(ExtraLM, 4) F(flTime, 13) F(ScaleAVR, 14) F(AVR, 15) F(TimeS, 16) \
  F(FastMs, 17) F(ScaleAVRDefault, 18) F(NumLaser, 21) F(WL, 1550) F(Resolution.Label, 2.5) F(Resolution.Serial, 5) \
  F(Resolution.Takt, 6) F(Resolution.X, 9) F(Resolution.Sum, 11.5) F(Pulse.Label, 100.0) F(Pulse.Value, 101.0) F(Pulse.Extra, 12)
// clang-format on

TEST(DesktopMeasRecord, ACopyKeepsEveryField)
{
  lumivex::TParametersMF a;
// The field list is expanded twice, once to set and once to compare. A new field of the record has
// to be added to the list, otherwise a copy that drops it still passes.
#define SET(field, value) a.field = value;
  DESKTOP_MEAS_RECORD_FIELDS(SET)
#undef SET
  a.Unit = "U-3";
  a.Name = "N-4";
  // One nonzero byte in each reserved array is enough, because the arrays are compared whole
  // below.
  a.Zero[3] = 0x33;
  a.Reserved[5] = 0x55;
  a.Switches.vG = 1;
  a.FlagSection = std::make_unique<TIniSection>("Flags");
  a.FlagSection->SetString("k", "1");
  lumivex::TParametersMF copied(a);
  lumivex::TParametersMF assigned;
  assigned = a;
  for (const lumivex::TParametersMF* b : {&copied, &assigned}) {
#define SAME(field, value) EXPECT_EQ(b->field, a.field) << #field;
    DESKTOP_MEAS_RECORD_FIELDS(SAME)
#undef SAME
    EXPECT_STREQ(b->Unit.c_str(), "U-3");
    EXPECT_STREQ(b->Name.c_str(), "N-4");
    EXPECT_EQ(std::memcmp(b->Zero, a.Zero, sizeof a.Zero), 0);
    EXPECT_EQ(std::memcmp(b->Reserved, a.Reserved, sizeof a.Reserved), 0);
    EXPECT_EQ(b->Switches.vG, 1);
    ASSERT_TRUE(b->FlagSection);
    // The copy must own a section of its own. With a shared one, a later flag change in one record
    // would show in the other.
    EXPECT_NE(b->FlagSection.get(), a.FlagSection.get());
    EXPECT_STREQ(b->FlagSection->FindKey("k")->GetValue(), "1");
  }
}
#undef DESKTOP_MEAS_RECORD_FIELDS

TEST(MeasSwitches, KeysAreWrittenInOrderOnlyWhenSetAndReadBack)
{
  TMeasSwitches two;
  // The filter words are bit masks: 1 stands for the plain key, 2 for the key ending in 2, and 3
  // writes both. The software filter comes first in the section although it is set second.
  two.HWFilters = 1;
  two.SWFilters = 2;
  TIniSection section("MEAS");
  two.Write(section);
  ASSERT_EQ(section.GetKeyCount(), 2);
  EXPECT_STREQ(section.GetKey(0)->GetName(), "SW_Filter2");
  EXPECT_STREQ(section.GetKey(1)->GetName(), "HW_Filter");

  TMeasSwitches all;
  // Views the record as 30 consecutive 32-bit words and gives each its own number, so that two
  // words swapped between writing and reading are noticed. Adding or moving a field changes this
  // layout.
  int32_t* words = reinterpret_cast<int32_t*>(&all);
  for (int i = 0; i < 30; ++i)
    words[i] = i + 1;
  // The two filter words get 3 instead of their running number, as they hold just two bits and a
  // larger value would not come back.
  all.SWFilters = 3;
  all.HWFilters = 3;
  TIniSection full("MEAS");
  all.Write(full);
  std::string order;
  for (const auto& key : full.GetKeys())
    order += std::string(key->GetName()) + " ";
  EXPECT_EQ(order,
            "vA vA2 vG lowG vM lowM M2 vP lowPower vZ crcMode sseMode clcOffs clcLF aGost ConnQ Beard SW_Filter "
            "SW_Filter2 HW_Filter HW_Filter2 ModeZ hPoints K2 Ch2 sw12 twoK pwdXapd autoAPD PwrCtlRestrict ");
  // Every word comes back, hPoints included; the two unused words stay 0.
  TMeasSwitches back;
  back.Read(full);
  // These two words have no key, so their numbers are never written. They are cleared to match the
  // fresh record that was read back.
  all.Word6 = 0;
  all.Word18 = 0;
  EXPECT_EQ(std::memcmp(&back, &all, sizeof back), 0);
  EXPECT_EQ(back.hPoints, all.hPoints);
}

}  // namespace
