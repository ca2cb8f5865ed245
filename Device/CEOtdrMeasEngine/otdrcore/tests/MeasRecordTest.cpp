// The switch words and the measurement parameter record with its [MEAS]
// section.
#include <gtest/gtest.h>

#include <string>

#include "otdr_unit/TArrayParameters.h"
#include "otdr_unit/TMeasSwitches.h"
#include "otdr_unit/TParametersMF.h"
#include "otdr_unit/TUnitOTDR.h"
#include "sor/TSorData.h"
#include "utility/TIni.h"

namespace {

// Returns a std::string copy, because the text behind c_str() ends with the local TString.
std::string TextOf(const TIni& ini)
{
  TString text;
  ini.SaveToText(text);
  return text.c_str();
}

TEST(MeasSwitches, HighResolutionWordSurvivesWriteAndRead)
{
  TMeasSwitches written;
  written.hPoints = 2;
  written.ModeZ = 1;
  TIniSection section("MEAS");
  written.Write(section);
  TMeasSwitches read;
  read.Read(section);
  EXPECT_EQ(read.hPoints, 2);
  EXPECT_EQ(read.ModeZ, 1);
  // Checks the stored text as well, since a matching error in writing and reading would cancel out
  // in the round trip.
  EXPECT_STREQ(section.FindKey("hPoints")->GetValue(), "2");
}

TEST(MeasSwitches, FilterWordsAreBuiltFromTwoKeys)
{
  // HW_Filter stands for bit 0 and HW_Filter2 for bit 1. An absent key or an unreadable value
  // leaves its bit alone: a current 3 with HW_Filter=0 becomes 2, and a current 1 with HW_Filter=x
  // stays 1.
  struct Case {
    const char* lines;
    int32_t current;
    int32_t hw;
  } cases[] = {
      {"HW_Filter=1\nHW_Filter2=1\n", 0, 3},
      {"HW_Filter2=1\n", 1, 3},
      {"HW_Filter=0\n", 3, 2},
      {"HW_Filter=x\n", 1, 1},
  };
  for (const Case& c : cases) {
    TIni ini;
    ini.LoadFromText(TString((std::string("[F]\n") + c.lines).c_str()));
    TMeasSwitches s;
    s.HWFilters = c.current;
    s.Read(*ini.FindSection("F"));
    EXPECT_EQ(s.HWFilters, c.hw) << c.lines;
  }
}

TEST(MeasSwitches, ModeZKeyIsAddedWhenMissingAndOn)
{
  TIniSection section("F");
  TMeasSwitches s;
  s.ModeZ = 2;
  // The section is empty, so reading keeps the value 2 and adds the key without a value. Read can
  // therefore change the section it is given.
  s.Read(section);
  EXPECT_EQ(s.ModeZ, 2);
  ASSERT_NE(section.FindKey("ModeZ"), nullptr);
  EXPECT_FALSE(section.FindKey("ModeZ")->HasValue());
}

TEST(MeasSwitches, OnlyNonZeroSwitchesAreWrittenInTheirOrder)
{
  TMeasSwitches s;
  s.PwrCtlRestrict = 1;
  s.vA = 3;
  // Bit 1 alone, so SW_Filter2 is written and SW_Filter is not.
  s.SWFilters = 2;
  s.HWFilters = 1;
  s.twoK = 1;
  s.K2 = 4;
  TIniSection section("MEAS");
  // A switch that is 0 neither overwrites nor removes a key already in the section, so this value
  // stays.
  section.SetString("vG", "9");
  s.Write(section);
  std::string keys;
  for (const auto& key : section.GetKeys())
    keys += std::string(key->GetName()) + "=" + key->GetValue() + ";";
  // The new keys follow the order fixed in Write, not the order of the assignments above.
  EXPECT_EQ(keys, "vG=9;vA=3;SW_Filter2=1;HW_Filter=1;K2=4;twoK=1;PwrCtlRestrict=1;");
}

// Trace times to km to the last bit the stored lists were made with; no
// group index gives 0 rather than a division by zero.
TEST(MeasRecord, TraceTimeToKmKeepsItsRounding)
{
  // The hexadecimal constants give the expected doubles exactly. UO is subtracted from the time:
  // 1000000.5 + 1234 = 1001234.5 at index 1.46825 comes to about 20.44 km.
  const struct {
    double t;
    int32_t uo;
    int32_t gi;
    double km;
  } cases[] = {
      {195869.0, 0, 146800, 0x1.0000105682794p+2},
      {1000000.5, -1234, 146825, 0x1.4718d4183ae93p+4},
      {123456789.0, 2500, 150000, 0x1.346c188a5f757p+11},
      {37.25, 0, 146750, 0x1.8ef7fe1a55d7cp-11},
      {5000.0, 0, 0, 0.0},
  };
  for (const auto& c : cases) {
    TSorData trace;
    trace.GeneralParameters = std::make_unique<TSorBlockGeneralParameters>();
    trace.FixedParameters = std::make_unique<TSorBlockFixedParameters>();
    trace.GeneralParameters->UO = c.uo;
    trace.FixedParameters->GI = c.gi;
    // Compared without a tolerance on purpose, as a reordered calculation could change the last
    // bit and pass unnoticed.
    EXPECT_EQ(TraceTimeToKm(trace, c.t), c.km) << c.t << " " << c.gi;
  }
}

TEST(MeasRecord, SectionOfAFreshRecordInKeyOrder)
{
  TArrayParameters t(599);
  t.Mode = 3;  // X 1: no "X" key
  TUnitOTDR unit;
  TParametersMF record;
  record.Assign(t, unit);
  TIni ini;
  // A section that is already there has to stay, with [MEAS] added after it.
  ini.SetString("Other", "k", "v");
  record.WriteToFile(ini);
  // Comparing the whole text fixes the key order, the number formats and the line ends all at
  // once.
  EXPECT_EQ(TextOf(ini),
            "[Other]\r\nk=v\r\n\r\n"
            "[MEAS]\r\nModel=599\r\nUnit=Unit?\r\nGI=1.468\r\nBC=-80\r\nLmax=20\r\n"
            "Lmax(nS)=195869\r\nL1=0\r\nL2=0\r\nExtraLM=0\r\nTakt=2\r\nSum=1\r\nSerial=4\r\n"
            "Pulse=30\r\nPulse(nS)=30\r\nExtraTP=0\r\nNumLaser=0\r\nWL=0\r\nflTime=0\r\n"
            "AVR=4\r\nScaleAVR=4096\r\nTime(s)=0\r\nFast(ms)=1000\r\n\r\n");
}

TEST(MeasRecord, FlagSectionKeysWithValuesAndTheirCount)
{
  TArrayParameters t(599);
  t.Mode = 0;
  t.Modes[0].X = 4;
  t.FlagSection = std::make_unique<TIniSection>("Flags");
  t.FlagSection->SetString("HW_Filter", "1");
  // A key without a value. It is neither written to the section nor counted, so Flags comes to 2
  // although the section holds three keys.
  t.FlagSection->AppendKey(std::make_unique<TIniKey>("lowPower", nullptr));
  t.FlagSection->SetString("hPoints", "2");
  TUnitOTDR unit;
  unit.ID = "SM/1310/1550";
  // Creates the laser entries first, since Lasers[1] is accessed next.
  unit.SetLaserCount(2);
  unit.Lasers[1].NW = 1550;
  unit.ActiveLaser = 1;
  TParametersMF record;
  record.Assign(t, unit);
  EXPECT_EQ(record.Switches.HWFilters, 1);
  EXPECT_EQ(record.Switches.hPoints, 2);
  TIni ini;
  record.WriteToFile(ini);
  const std::string text = TextOf(ini);
  // X is 4 here, not 1, so its key appears between Serial and Pulse.
  EXPECT_NE(text.find("Serial=2\r\nX=4\r\nPulse="), std::string::npos);
  EXPECT_NE(text.find("NumLaser=1\r\nWL=1550\r\n"), std::string::npos);
  EXPECT_NE(text.find("Fast(ms)=1000\r\nHW_Filter=1\r\nhPoints=2\r\nFlags=2\r\n\r\n"), std::string::npos);
  EXPECT_EQ(text.find("lowPower"), std::string::npos);
  EXPECT_EQ(text.find("Name="), std::string::npos);
}

TEST(MeasRecord, AveragingByTimeAndByCount)
{
  TArrayParameters t(599);
  t.Range = 2;  // 10 km
  t.Mode = 1;   // Serial 2
  t.ScaleAVR = 1000;
  t.Avr = 3;
  t.AvrInUse = 8;
  // By count, the record takes AvrInUse (8) and not Avr (3). By time, it takes AvrComputed (77).
  t.Time = 4;
  t.AvrComputed = 77;
  TUnitOTDR unit;
  TParametersMF byCount;
  byCount.Assign(t, unit);
  EXPECT_EQ(byCount.AVR, 8);
  // 8 passes of 2 x 100000 x 1000 ns = 1.6 s, truncated.
  EXPECT_EQ(byCount.TimeS, 1);
  t.TimeMode = 1;
  TParametersMF byTime;
  byTime.Assign(t, unit);
  EXPECT_EQ(byTime.AVR, 77);
  // Time is a choice and not a number of seconds: 4 stands for 180 s.
  EXPECT_EQ(byTime.TimeS, 180);
  EXPECT_EQ(byTime.flTime, 1);
}

TEST(MeasRecord, CopiesOwnTheirFlagSection)
{
  TParametersMF a;
  a.FlagSection = std::make_unique<TIniSection>("Flags");
  a.FlagSection->SetString("k", "1");
  TParametersMF b(a);
  // Dropping the original's section shows that the copy has its own. A shared one would be gone by
  // now.
  a.FlagSection.reset();
  ASSERT_TRUE(b.FlagSection);
  EXPECT_STREQ(b.FlagSection->FindKey("k")->GetValue(), "1");
}

// Each field of the record with a value no fresh record has.
// clang-format off
#define MEAS_RECORD_FIELDS(F) \
  F(Model, 7) F(GI, 1.4682) F(BC, -79.5) F(Lmax, 16.0) F(LmaxNs, 163000.5) F(L1, 10.25) \
  F(L2, 20.5) F(ExtraWindow, 3.5) F(ExtraLM, 4) F(dL, 0.75) F(Serial, 5) F(Takt, 6) \
  F(X, 9) F(Sum, 11.5) F(Pulse, 100.0) F(PulseNs, 101.0) F(ExtraTP, 12) F(flTime, 13) \
  F(ScaleAVR, 14) F(AVR, 15) F(TimeS, 16) F(FastMs, 17) F(SavedScaleAVR, 18) F(RepeatMode, 19) \
  F(HPointsFactor, 20) F(NumLaser, 21) F(WL, 1550)
// clang-format on

TEST(MeasRecord, ACopyKeepsEveryField)
{
  TParametersMF a;
// The field list is expanded twice, here to assign and below to compare. A new field of the record
// has to be added to that list to be covered.
#define SET(field, value) a.field = value;
  MEAS_RECORD_FIELDS(SET)
#undef SET
  a.Unit = "U-3";
  a.Name = "N-4";
  a.Switches.vG = 1;
  a.Switches.sw12 = 2;
  a.FlagSection = std::make_unique<TIniSection>("Flags");
  a.FlagSection->SetString("k", "1");
  // The copy constructor and the assignment are separate paths, and either could forget a field,
  // so both results are checked.
  TParametersMF copied(a);
  TParametersMF assigned;
  assigned = a;
  for (const TParametersMF* b : {&copied, &assigned}) {
#define SAME(field, value) EXPECT_EQ(b->field, a.field) << #field;
    MEAS_RECORD_FIELDS(SAME)
#undef SAME
    EXPECT_STREQ(b->Unit.c_str(), "U-3");
    EXPECT_STREQ(b->Name.c_str(), "N-4");
    EXPECT_EQ(b->Switches.vG, 1);
    EXPECT_EQ(b->Switches.sw12, 2);
    ASSERT_TRUE(b->FlagSection);
    // Equal contents are not enough: each record has to own a different section object.
    EXPECT_NE(b->FlagSection.get(), a.FlagSection.get());
    EXPECT_STREQ(b->FlagSection->FindKey("k")->GetValue(), "1");
  }
}
#undef MEAS_RECORD_FIELDS

}  // namespace
