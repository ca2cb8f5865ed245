// The unit description: initial values, laser names and selection, the full
// and the patch read of unit files, the writer and the round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "otdr_unit/TUnitOTDR.h"

using otdrcore_test::EngineMachine;

namespace {

// Takes TUnitOTDR through its life: construction, naming and selection of lasers, reading
// unit.ini, patching the result, and writing it back. LoadFile fills the description and derives
// further values and the source list from it; ApplyPatch then works on that loaded state, taking
// sections whose names end in a serial suffix such as _A17. Both answer 1 when the unit section
// was found and 0 otherwise, while WriteToIni answers 0 on success. The writer tests compare key
// lists or whole files, so the order and form of the output count as well as the values.
const std::string kUnitIni = "/Hard Disk/Software/reflect/etc/unit.ini";

// Reads a fixed-size character field that may be filled to its last byte. A 12-character laser
// name leaves no room for a terminating zero, so treating the field as a C string would run past
// its end.
std::string Text(const char* field, size_t size)
{
  size_t n = 0;
  while (n < size && field[n] != '\0')
    ++n;
  return std::string(field, n);
}

// The key names of one section of an ini text, in order.
std::vector<std::string> KeysOf(const std::string& text, const std::string& section)
{
  std::vector<std::string> keys;
  // An empty section name asks for the keys that stand before the first header.
  bool inside = section.empty();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed ends at the end of the text; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    // The ini writer ends lines with CR LF. With the CR left on, the comparison with the section
    // header below would fail.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    start = end + 1;
    if (line.empty())
      continue;
    if (line[0] == '[') {
      // The whole header has to match, so asking for Unit does not pick up Unit_A17. If a section
      // name occurs twice, the keys of both parts are collected.
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside)
      keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

TEST(UnitDescription, ConstructedObjectHoldsTheInitialValues)
{
  TUnitOTDR unit;
  EXPECT_STREQ(unit.SN.c_str(), "ZRV");
  EXPECT_STREQ(unit.ID.c_str(), "Unit?");
  EXPECT_STREQ(unit.OMSN.c_str(), "?");
  EXPECT_STREQ(unit.Date.c_str(), "06.11.2001");
  EXPECT_EQ(unit.TL, 0);
  EXPECT_TRUE(unit.Lasers.empty());
  EXPECT_STREQ(unit.GetLaserName(0).c_str(), "");
  EXPECT_EQ(unit.Atp.Size, 28);
  EXPECT_EQ(unit.Atp.ACI0, 200);
  EXPECT_EQ(unit.BW, 1000);
  EXPECT_DOUBLE_EQ(unit.Pairs[0].TF, 0.5);
  EXPECT_EQ(unit.ModuleWord5, 15);
}

TEST(UnitDescription, LaserNamesFollowTheIdText)
{
  // With two or more lasers the name is the text before the first slash plus the wavelength at the
  // laser's index. An index past the end takes the last wavelength, -1 gives the prefix alone, and
  // a tail after a dash or blank is dropped. One laser, or an id without slashes, gives the id
  // unchanged. The last id has 41 characters and is refused, while the 34 characters of the one
  // before it still work.
  struct Case {
    const char* id;
    int16_t count;
    int32_t laser;
    const char* name;
  } cases[] = {
      {"SM/1310/1550", 2, 0, "SM1310"},
      {"SM/1310/1550", 2, 1, "SM1550"},
      {"SM/1310/1550", 2, 5, "SM1550"},
      {"SM/1310/1550-2", 2, 1, "SM1550"},
      {"SM/1310/1550-2", 2, 0, "SM1310"},
      {"SM/1310/1550 x", 2, 1, "SM1550"},
      {"SM/1310/1550", 2, -1, "SM"},
      {"SM/1310/1550", 1, 0, "SM/1310/1550"},
      {"SM1625", 3, 2, "SM1625"},
      {"", 2, 0, "OMID???"},
      {"SM/1310/1550/1625/1490/1650/1383/x", 2, 0, "SM1310"},
      {"SM/1310/1550/1625/1490/1650/1383/1410/x41", 2, 0, "OMID???"},
  };
  for (const Case& c : cases) {
    TUnitOTDR unit;
    unit.ID = c.id;
    unit.SetLaserCount(c.count);
    EXPECT_STREQ(unit.GetLaserName(c.laser).c_str(), c.name) << c.id << " laser " << c.laser;
  }
}

TEST(UnitDescription, DefaultLasersTakeTheModuleKind)
{
  TUnitOTDR unit;
  // The id has to be set before SetDefaultLasers, which takes the module kind from it: this one
  // starts with MM, and both lasers get MM as their FB text.
  unit.ID = "MMD/0.85/1.31";
  unit.SetLaserCount(2);
  unit.SetDefaultLasers();
  EXPECT_DOUBLE_EQ(unit.Lasers[0].Ph_mW, 100.0);
  EXPECT_DOUBLE_EQ(unit.Lasers[1].Ph_mW, 70.0);
  for (const TLaserRecord& l : unit.Lasers) {
    EXPECT_EQ(l.Tmax, 1000);
    EXPECT_DOUBLE_EQ(l.dT, 275.0);
    EXPECT_EQ(l.Qmin, 49);
    EXPECT_STREQ(l.FB, "MM");
  }
  unit.SetLaserCount(0);
  EXPECT_TRUE(unit.Lasers.empty());
  EXPECT_EQ(unit.SourceCount, 0);
}

TEST(UnitDescription, SelectionByNameAndWavelength)
{
  TUnitOTDR unit;
  unit.ID = "SM/1310/1550";
  unit.SetLaserCount(2);
  // The calls build on each other. A wavelength or name that is not found returns the index
  // selected just before: 1625 gives 1 after 1550, and sm1550, which differs in case, gives 0
  // after SM1310.
  EXPECT_EQ(unit.SelectLaserByWavelength(1550), 1);
  EXPECT_EQ(unit.SelectLaserByWavelength(1625), 1);
  EXPECT_EQ(unit.SelectLaserByName("SM1310"), 0);
  EXPECT_EQ(unit.SelectLaserByName("sm1550"), 0);
  EXPECT_EQ(unit.SelectLaserByName(nullptr), 0);
  // The same length of 41 characters that yields no laser name above also yields no match by
  // wavelength.
  unit.ID = std::string(41, 'A').c_str();
  EXPECT_EQ(unit.SelectLaserByWavelength(1550), 0);
}

TEST(UnitFileRead, UnitSectionAloneGivesTheFullReadDefaults)
{
  EngineMachine m;
  // There are no laser sections here, so the wavelengths must come from the id, and the other
  // laser fields from the defaults of a file read.
  m.EtcText("unit.ini", "[Unit]\nTL=2\nID=SM/1310/1550\n");
  TUnitOTDR unit;
  ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
  ASSERT_EQ(unit.Lasers.size(), 2u);
  // A file read has its own defaults: the constructor leaves BW at 1000, but a unit section
  // without the key sets it to 0.
  EXPECT_EQ(unit.BW, 0);
  const uint16_t wavelengths[] = {1310, 1550};
  for (int i = 0; i < 2; ++i) {
    const TLaserRecord& l = unit.Lasers[i];
    EXPECT_EQ(l.NW, wavelengths[i]);
    EXPECT_EQ(l.Tmax, 10000);
    EXPECT_EQ(l.Qmin, 100);
    EXPECT_EQ(l.Lmax, 520);
    EXPECT_EQ(l.PLC, i + 1);
    EXPECT_DOUBLE_EQ(l.FL, 1.0);
    EXPECT_DOUBLE_EQ(l.PowerCoef, 0.7);
  }
  // Sources are not made from the laser count alone: two lasers without sections of their own give
  // none.
  EXPECT_EQ(unit.SourceCount, 0);
}

TEST(UnitFileRead, ScaledAndDerivedValues)
{
  EngineMachine m;
  m.EtcFixture("unit_basic.ini", "unit.ini");
  TUnitOTDR unit;
  ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
  EXPECT_STREQ(unit.MFID.c_str(), "Test Frame");
  EXPECT_EQ(unit.PwmStart, 3);  // (12 + 1) / 4
  EXPECT_EQ(unit.PwmStep, 3);
  EXPECT_NEAR(unit.GainFactor, std::pow(10.0, 1.1), 1e-12);
  EXPECT_DOUBLE_EQ(unit.SC, 12.5);
  EXPECT_DOUBLE_EQ(unit.Rt, 1.75);
  EXPECT_DOUBLE_EQ(unit.ApdValue2, -1.0);
  EXPECT_DOUBLE_EQ(unit.Pairs[1].AF, 0.5);
  EXPECT_DOUBLE_EQ(unit.Wk, 70000.0);
  const TLaserRecord& a = unit.Lasers[0];
  EXPECT_DOUBLE_EQ(a.dT, 285.0);
  EXPECT_DOUBLE_EQ(a.P1, 3.0);
  EXPECT_DOUBLE_EQ(a.swP, 2.0);
  EXPECT_EQ(a.AW, 13115);
  EXPECT_EQ(a.iFb, 9);
  // The laser's copy keeps just the low 16 bits, 70000 - 65536 = 4464, while the unit's own Wk
  // above holds the full 70000.
  EXPECT_DOUBLE_EQ(a.Wk, 70000 & 0xFFFF);
  EXPECT_EQ(a.Tfrc, 3);
  const TLaserRecord& b = unit.Lasers[1];
  EXPECT_EQ(b.NW, 1550);
  // This name fills its 12 bytes completely, which is why it is read through Text.
  EXPECT_EQ(Text(b.N, sizeof b.N), "Laser1550lon");
  EXPECT_DOUBLE_EQ(b.PowerCoef, 0.0);
  EXPECT_EQ(b.PLC, 7);
  EXPECT_EQ(b.iFb, -4);
  EXPECT_DOUBLE_EQ(b.swP, 2.0);
  // Two laser sources and the visible one.
  ASSERT_EQ(unit.SourceCount, 3);
  EXPECT_EQ(unit.SourcesUsed, 3);
  EXPECT_EQ(unit.Sources[2].NW, 655);
  EXPECT_EQ(unit.Sources[2].PLC, 3);
  EXPECT_STREQ(unit.Sources[2].FB, "SM");
  EXPECT_EQ(Text(unit.Sources[2].N, 12), "Visible");
  // A laser source carries the PLC of its laser, here the 7 checked above for the second laser.
  EXPECT_EQ(unit.Sources[1].PLC, 7);
  EXPECT_EQ(unit.TW, 2);
  EXPECT_EQ(unit.PhdWeights[1].W, 5);
  EXPECT_EQ(unit.Atp.L0, 75);
  EXPECT_EQ(unit.Atp.R2AS, 250);
  EXPECT_EQ(unit.Atp.L1, 75000);
  EXPECT_EQ(unit.Atp.ACI0, 200);
  EXPECT_EQ(unit.Atp.dEL0, -25);
  EXPECT_EQ(unit.Atp.dACI, 20);
  EXPECT_EQ(unit.Atp.LendT0, 125000);
  EXPECT_EQ(unit.Atp.LbegT0, 25000);
}

TEST(UnitFileRead, PwmStartRulesAndTheGainCeiling)
{
  // A PWMax of 3 is replaced by 255, and the start becomes (255 + 1) / 4 = 64 instead of the given
  // 5. For a PWMax of 4 the quarter would be 1, yet the start comes out as 2. In the last row SC
  // ends at 50, not at the 30 in the file.
  struct Case {
    const char* keys;
    int32_t pwMax;
    int32_t pwmStart;
    double sc;
  } cases[] = {
      {"PWMax=3\nPWM25=5\n", 255, 64, 0},
      {"PWMax=10\nPWM25=2\n", 10, 2, 0},
      {"PWMax=4\n", 4, 2, 0},
      {"PWMax=4\nswG_5dB=5\ndM=4\nswG2=4\nSC=30\n", 4, 2, 50.0},
  };
  for (const Case& c : cases) {
    EngineMachine m;
    m.EtcText("unit.ini", std::string("[Unit]\n") + c.keys);
    TUnitOTDR unit;
    ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
    EXPECT_EQ(unit.PWMax, c.pwMax) << c.keys;
    EXPECT_EQ(unit.PwmStart, c.pwmStart) << c.keys;
    EXPECT_DOUBLE_EQ(unit.SC, c.sc) << c.keys;
  }
}

TEST(UnitFileRead, MissingFileOrUnitSectionChangesLittle)
{
  EngineMachine m;
  TUnitOTDR unit;
  EXPECT_EQ(unit.LoadFile(kUnitIni.c_str()), 0);
  EXPECT_STREQ(unit.ID.c_str(), "Unit?");
  // MN stands before any section and is taken even though the read then answers 0 for want of a
  // unit section. A caller that sees 0 can therefore not assume an unchanged object. The ID under
  // another section is ignored.
  m.EtcText("unit.ini", "MN=77\n\n[Other]\nID=x\n");
  EXPECT_EQ(unit.LoadFile(kUnitIni.c_str()), 0);
  EXPECT_STREQ(unit.MN.c_str(), "77");
  EXPECT_STREQ(unit.ID.c_str(), "Unit?");
}

TEST(UnitFilePatch, SerialSectionsOverrideOnlyWhatTheyHold)
{
  EngineMachine m;
  m.EtcFixture("unit_basic.ini", "unit.ini");
  m.EtcFixture("unit_patch.ini");
  TUnitOTDR unit;
  ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
  // Set to a value the file did not give, to show that a patch works this field out again: it is
  // back at -1 afterwards.
  unit.ApdValue2 = 5.0;
  ASSERT_EQ(unit.ApplyPatch("/Hard Disk/Software/reflect/etc/unit_patch.ini"), 1);
  EXPECT_STREQ(unit.MN.c_str(), "520");
  EXPECT_DOUBLE_EQ(unit.kPW, 90.0);
  EXPECT_DOUBLE_EQ(unit.G23, 21.5);
  EXPECT_EQ(unit.BW, 500);
  EXPECT_EQ(unit.Lasers[1].Tmax, 15000);
  // The first laser keeps its 3000 while the second one's Tmax is overridden.
  EXPECT_EQ(unit.Lasers[0].Tmax, 3000);
  EXPECT_DOUBLE_EQ(unit.Lasers[0].dT, 285.0);
  // A missing PLC is the laser's index + 1 in a patch read too.
  EXPECT_EQ(unit.Lasers[1].PLC, 2);
  EXPECT_DOUBLE_EQ(unit.ApdValue2, -1.0);
  EXPECT_EQ(unit.PwmStart, 3);
  // The laser sources are rebuilt; the visible source stays after them.
  ASSERT_EQ(unit.SourceCount, 3);
  EXPECT_EQ(unit.SourcesUsed, 3);
  // The rebuilt source follows the patched laser, whose PLC went from 7 to 2.
  EXPECT_EQ(unit.Sources[1].PLC, 2);
  EXPECT_EQ(unit.Sources[2].NW, 655);
  EXPECT_EQ(Text(unit.Sources[2].N, 12), "Visible");
  EXPECT_EQ(unit.Atp.L1, 100000);
  EXPECT_EQ(unit.Atp.ACI0, 300);
  EXPECT_EQ(unit.Atp.L0, 75);
}

TEST(UnitFilePatch, WithoutTheUnitSectionOnlyTheHeadApplies)
{
  EngineMachine m;
  m.EtcFixture("unit_basic.ini", "unit.ini");
  m.EtcText("unit_patch.ini", "[_A17]\nMN=530\n\n[ATP_A17]\nL1=3\n");
  TUnitOTDR unit;
  ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
  // The head section is applied before the unit section is looked for, so MN changes although the
  // result is 0. The temperature section is not reached, and L1 keeps its loaded 75000.
  EXPECT_EQ(unit.ApplyPatch("/Hard Disk/Software/reflect/etc/unit_patch.ini"), 0);
  EXPECT_STREQ(unit.MN.c_str(), "530");
  EXPECT_EQ(unit.Atp.L1, 75000);
  // A disabled unit section keeps the temperature record.
  m.EtcText("unit_patch.ini", "[Unit_A17]\nEnabled=0\n\n[ATP_A17]\nL1=3\n");
  // A disabled unit section still counts as found, so the answer is 1 even though L1=3 is not
  // taken over.
  EXPECT_EQ(unit.ApplyPatch("/Hard Disk/Software/reflect/etc/unit_patch.ini"), 1);
  EXPECT_EQ(unit.Atp.L1, 75000);
}

TEST(UnitFileWrite, DefaultsWriteOnlyTheAlwaysKeys)
{
  EngineMachine m;
  m.EtcText("unit.ini", "[Unit]\n");
  TUnitOTDR unit;
  // Loading the bare section first replaces the constructor's values with the read defaults, and
  // it is those that leave the optional keys out.
  ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
  ASSERT_EQ(unit.WriteToIni(kUnitIni.c_str()), 0);
  const std::vector<std::string> expected = {"SN",   "ID", "OMSN",  "Date", "SC", "kPW", "oPW", "VL",  "VH",
                                             "Rkom", "BW", "PWM25", "NF",   "LF", "LF2", "Twk", "tBE", "TL"};
  EXPECT_EQ(KeysOf(m.EtcFile("unit.ini"), "Unit"), expected);
}

TEST(UnitFileWrite, ReadWriteReadKeepsTheDescription)
{
  EngineMachine m;
  m.EtcFixture("unit_basic.ini", "unit.ini");
  TUnitOTDR first;
  ASSERT_EQ(first.LoadFile(kUnitIni.c_str()), 1);
  ASSERT_EQ(first.WriteToIni(kUnitIni.c_str()), 0);
  const std::string written = m.EtcFile("unit.ini");
  TUnitOTDR second;
  ASSERT_EQ(second.LoadFile(kUnitIni.c_str()), 1);
  ASSERT_EQ(second.WriteToIni(kUnitIni.c_str()), 0);
  // The second write is compared with the first, not with the fixture: reading may normalise a
  // value once, but after that the file must no longer change.
  EXPECT_EQ(m.EtcFile("unit.ini"), written);

  EXPECT_STREQ(second.ID.c_str(), first.ID.c_str());
  EXPECT_STREQ(second.CMT.c_str(), "bench unit");
  EXPECT_DOUBLE_EQ(second.dM2, first.dM2);
  EXPECT_DOUBLE_EQ(second.Tm2, first.Tm2);
  EXPECT_DOUBLE_EQ(second.kAPD, first.kAPD);
  EXPECT_DOUBLE_EQ(second.Rt, first.Rt);
  EXPECT_DOUBLE_EQ(second.Wk, first.Wk);
  EXPECT_EQ(second.PWMax, first.PWMax);
  EXPECT_EQ(second.TW, first.TW);
  EXPECT_DOUBLE_EQ(second.PhdWeights[0].K, first.PhdWeights[0].K);
  for (size_t i = 0; i < 2; ++i) {
    const TLaserRecord& a = first.Lasers[i];
    const TLaserRecord& b = second.Lasers[i];
    EXPECT_DOUBLE_EQ(b.dT, a.dT);
    EXPECT_DOUBLE_EQ(b.P1, a.P1);
    EXPECT_DOUBLE_EQ(b.swP, a.swP);
    EXPECT_EQ(b.Tmax, a.Tmax);
    EXPECT_EQ(b.PLC, a.PLC);
    EXPECT_EQ(b.Tfrc, a.Tfrc);
    EXPECT_EQ(b.Twk, a.Twk);
    EXPECT_EQ(b.iFb, a.iFb);
    EXPECT_EQ(b.Src, a.Src);
    EXPECT_STREQ(b.CN.c_str(), a.CN.c_str());
    EXPECT_EQ(Text(b.N, 12), Text(a.N, 12));
  }
  // The actual wavelength travels in whole nm.
  EXPECT_EQ(second.Lasers[0].AW, 13110);
  EXPECT_EQ(second.SourceCount, 3);
  EXPECT_EQ(second.Sources[2].NW, 655);
  const TAtpRecord& x = first.Atp;
  const TAtpRecord& y = second.Atp;
  EXPECT_EQ(y.L0, x.L0);
  EXPECT_EQ(y.R2AS, x.R2AS);
  EXPECT_EQ(y.L1, x.L1);
  EXPECT_EQ(y.ACI0, x.ACI0);
  EXPECT_EQ(y.dEL0, x.dEL0);
  EXPECT_EQ(y.dACI, x.dACI);
  EXPECT_EQ(y.dTdT, x.dTdT);
  EXPECT_EQ(y.LbegT0, x.LbegT0);
  EXPECT_EQ(y.LendT0, x.LendT0);
}

// A unit where every key that is written only past its threshold is past it.
void SetEveryKey(TUnitOTDR& u)
{
  u.MFID = "Frame";
  u.MN = "501";
  u.ID = "SM/1310/1550";
  u.CMT = "every key";
  u.U25 = 3;
  u.U25A = 4;
  u.A25 = -2;
  u.dAdT = 0.25;
  u.G23 = 21.5;
  u.dM = 3.5;
  u.dM2 = 1.25;
  u.Tm2 = 30;
  u.pM = 0.5;
  u.dMdT = 0.02;
  u.tLF = 1.25;
  u.dMdT2 = -0.01;
  u.Rt = 1.75;
  u.PWFix = 0;
  u.PWMax = 12;
  u.kAPD = 1.3;
  u.sqo0 = 0.75;
  u.PWMin = 1;
  u.PWM25 = 0;
  u.PWTm = 30;
  u.PWdW = 1.5;
  u.swG_5dB = 5.5;
  u.swG2 = 0.5;
  u.Pairs[0] = {0.5, 0.75};
  u.Pairs[3] = {-0.25, 2.0};
  u.Tfrc = 3;
  u.Wk = 70000.9;
  u.VVV = 1.5;
  u.kVcc = -0.002;
  u.PDn = 2;
  u.ALV = -18.5;
  u.TW = 6;
  u.PhdWeights[0] = {3, 0.125};
  u.PhdWeights[3] = {-5, 0.5};
  u.TL = 2;
  // The order matters: the count creates the records, the defaults fill them from the id set
  // above, and the changes to the second laser come last so that the defaults do not overwrite
  // them.
  u.SetLaserCount(2);
  u.SetDefaultLasers();
  TLaserRecord& l = u.Lasers[1];
  l.AW = 15505;
  l.dT = 295;
  l.swP = 1.5;
  l.P1 = 4;
  l.FPl = 2;
  l.ddM = -0.05;
  l.dLF = 0.002;
  l.Ladd = 0.125;
  l.CN = "1550 nm";
  l.PLC = 7;
  l.Tfrc = 5;
  l.Twk = 41;
  l.Src = 1;
  l.iFb = -4;
  // Exactly 12 characters are copied, without a terminating zero, so the writer has to stop at the
  // field's size.
  std::memcpy(l.N, "Laser1550lng", 12);
  u.Sources.resize(2);
  u.Sources[1] = {655, 9, {'V', 'L', 0}, {'V', 'i', 's', 'i', 'b', 'l', 'e'}};
  u.SourcesUsed = 2;
}

// Values past their thresholds whose keys still stay out: each is written
// only beside another key, or only when it differs from the unit's value.
void SetGatedKeys(TUnitOTDR& u)
{
  u.dM2 = 0;
  // The same 30 as in SetEveryKey, where dM2 is 1.25; here dM2 is 0. The weight below is likewise
  // unchanged, but TW is 0.
  u.Tm2 = 30;
  u.dMdT = 0;
  u.tLF = 2;
  u.PWMax = 4;
  u.kAPD = 2;
  u.sqo0 = 0.5;
  u.Pairs[1] = {0.0, 3.0};
  u.TW = 0;
  u.PhdWeights[0] = {3, 0.125};
  u.Tfrc = 2;
  u.Twk = 40;
  u.TL = 1;
  u.SetLaserCount(1);
  u.SetDefaultLasers();
  // The value a missing PLC gets on reading, index + 1. Tfrc and Twk likewise repeat the unit's 2
  // and 40, so there is no difference to record.
  u.Lasers[0].PLC = 1;
  u.Lasers[0].Tfrc = 2;
  u.Lasers[0].Twk = 40;
  u.Sources.resize(1);
  u.SourcesUsed = 2;
}

// The written bytes are pinned: a stored unit.ini must not change.
TEST(UnitFileWrite, WritesTheBytesOfTheStoredFixtures)
{
  struct Case {
    const char* fixture;
    void (*set)(TUnitOTDR&);
  };
  const Case cases[] = {{"unit_written_every.ini", SetEveryKey},
                        {"unit_written_gated.ini", SetGatedKeys},
                        {"unit_written_basic.ini", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    EngineMachine m;
    TUnitOTDR unit;
    // A null setter selects the path through a file read. The other two cases write a description
    // built directly on the constructor's values, with no read defaults in between.
    if (c.set == nullptr) {
      m.EtcFixture("unit_basic.ini", "unit.ini");
      ASSERT_EQ(unit.LoadFile(kUnitIni.c_str()), 1);
    } else {
      c.set(unit);
    }
    ASSERT_EQ(unit.WriteToIni(kUnitIni.c_str()), 0);
    // Both sides are read in binary mode, so a fixture saved with different line ends fails too.
    EXPECT_EQ(m.EtcFile("unit.ini"), otdrcore_test::Fixture(c.fixture));
  }
}

TEST(UnitFileWrite, TemperatureRecordRules)
{
  EngineMachine m;
  TUnitOTDR unit;
  unit.Atp.L1 = 0;
  // Past its threshold but set beside an L1 of 0: the expected section holds dACI and nothing
  // else.
  unit.Atp.LbegT0 = 123;
  unit.Atp.R2AS = 0;
  ASSERT_EQ(unit.WriteToIni(kUnitIni.c_str()), 0);
  const std::vector<std::string> keys = KeysOf(m.EtcFile("unit.ini"), "ATP");
  EXPECT_EQ(keys, std::vector<std::string>{"dACI"});
  // R2AS 0.0005 truncates to 0.
  m.EtcText("unit.ini", "[Unit]\n\n[ATP]\nR2AS=0.0005\n");
  TUnitOTDR read;
  read.LoadFile(kUnitIni.c_str());
  EXPECT_EQ(read.Atp.R2AS, 0);
}

TEST(UnitFileWrite, TwoLasersOfOneNameShareASection)
{
  EngineMachine m;
  TUnitOTDR unit;
  // Without a slash the id itself is the name of both lasers, so both write to the same section
  // and the second one's Tmax of 222 replaces the 111.
  unit.ID = "SM1550";
  unit.SetLaserCount(2);
  unit.SetDefaultLasers();
  unit.TL = 2;
  unit.Lasers[0].Tmax = 111;
  unit.Lasers[1].Tmax = 222;
  ASSERT_EQ(unit.WriteToIni(kUnitIni.c_str()), 0);
  const std::string text = m.EtcFile("unit.ini");
  EXPECT_EQ(text.find("[SM1550]"), text.rfind("[SM1550]"));
  EXPECT_NE(text.find("Tmax=222"), std::string::npos);
  EXPECT_EQ(text.find("Tmax=111"), std::string::npos);
}

TEST(UnitFileWrite, UncreatableFileGivesOne)
{
  EngineMachine m;
  TUnitOTDR unit;
  // The writer does not create the missing folder, so the caller has to make sure it exists.
  EXPECT_EQ(unit.WriteToIni("/Hard Disk/Software/reflect/missing/unit.ini"), 1);
}

TEST(AtpRecord, BytesAreLittleEndianFieldByField)
{
  TAtpRecord r;
  // Each byte of these numbers differs, so a swapped order cannot pass unnoticed.
  r.R2AS = 0x0102;
  r.L1 = 0x0A0B0C0D;
  r.dTdT = -2;
  uint8_t bytes[TAtpRecord::ByteSize];
  r.ToBytes(bytes);
  // The record opens with its own size, 28, as a 16-bit field, which puts R2AS at offset 2. L1
  // takes the four bytes from offset 12.
  EXPECT_EQ(bytes[0], 28);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 0x02);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[12], 0x0D);
  EXPECT_EQ(bytes[15], 0x0A);
  // -2 in 16-bit two's complement is 0xFFFE, low byte first. Reading it back must restore the sign
  // and not give 65534.
  EXPECT_EQ(bytes[24], 0xFE);
  EXPECT_EQ(bytes[25], 0xFF);
  TAtpRecord back;
  back.FromBytes(bytes);
  EXPECT_EQ(back.L1, r.L1);
  EXPECT_EQ(back.dTdT, -2);
}

}  // namespace
