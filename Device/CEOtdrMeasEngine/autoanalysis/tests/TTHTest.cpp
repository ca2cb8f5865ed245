/*
 * Checks how sets of thresholds are loaded from and stored to ini files, and how event lines
 * become key values. A file test writes an ini file into its own temporary folder, binds a
 * threshold object to that path, sets fields in memory, calls ReadWrite and then compares the
 * return value, the fields and the exact file text. Without a section name ReadWrite works on
 * [NON]. Because whole files are compared, key order, number format, CRLF and blank lines are part
 * of what is fixed here.
 */
#include "analysis/TTH.h"

#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "analysis/TdTH.h"

namespace {

// What writing untouched defaults must produce. SpareLevel, MaxWindow, LevelOffset and others have
// defaults but no key here, so adding a key to the writer changes this text.
const char kDefaultsSection[] =
    "[NON]\r\n"
    "THLoss=0.2\r\nTHRef=-60\r\nTHEnd=20\r\nTHEndPON=30\r\nEvent=0.02\r\n"
    "dBkm=0.25\r\npolar=0.1\r\nRefSat=-0.2\r\nMinPin=10\r\n\r\n";

TEST(TTH, DefaultsAndFileName)
{
  const TTH th;
  EXPECT_STREQ(th.GetFileName().c_str(), "ThresH.ini");
  EXPECT_STREQ(TTH(nullptr).GetFileName().c_str(), "ThresH.ini");
  EXPECT_STREQ(TTH("etc\\my.ini").GetFileName().c_str(), "etc\\my.ini");
  struct Case {
    const char* name;
    double value;
    double expected;
  };
  // Integer fields are converted to double so that one table serves them all; the comparison is
  // exact, without tolerance.
  const Case cases[] = {
      {"THLoss", th.THLoss, 0.2},
      {"THRef", th.THRef, -60},
      {"THEnd", th.THEnd, 20},
      {"THEndPON", th.THEndPON, 30},
      {"SpareLevel", th.SpareLevel, -40},
      {"Event", th.Event, 0.02},
      {"dBkm", th.dBkm, 0.25},
      {"SpareStep", th.SpareStep, 0.05},
      {"polar", th.polar, 0.1},
      {"RefSat", th.RefSat, -0.2},
      {"MinSpacing", th.MinSpacing, 0},
      {"SpareCount", double(th.SpareCount), 100},
      {"MinPin", double(th.MinPin), 10},
      {"MaxWindow", double(th.MaxWindow), 100},
      {"LevelOffset", th.LevelOffset, -1.0},
      {"FixedThresholds", double(th.FixedThresholds), 0},
      {"SkipDetector", double(th.SkipDetector), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value, c.expected) << c.name;

  // Assignment carries the file name along with the values, whereas SetDefaults resets the values
  // and leaves the object bound to its file.
  TTH changed("x.ini");
  changed.THLoss = 9;
  changed.SkipDetector = 3;
  TTH copy;
  copy = changed;
  EXPECT_EQ(copy.THLoss, 9);
  EXPECT_EQ(copy.SkipDetector, 3);
  EXPECT_STREQ(copy.GetFileName().c_str(), "x.ini");
  copy.SetDefaults();
  EXPECT_EQ(copy.THLoss, 0.2);
  EXPECT_STREQ(copy.GetFileName().c_str(), "x.ini");
}

TEST(TTH, ReadKeepsFieldsWhoseKeysAreMissingOrNoNumbers)
{
  TempFolder dir;
  dir.Write("ThresH.ini", "[NON]\r\nTHLoss=0.5\r\nMinPin=many\r\nTHRef=\r\nRefSat=-0.5dB\r\n");
  TTH th(dir.Narrow("ThresH.ini").c_str());
  // Preset to values other than the defaults 10 and -60, so that a field left alone can be told
  // from one reset to its default.
  th.MinPin = 17;
  th.THRef = -55;
  EXPECT_EQ(th.ReadWrite('r'), 1);
  EXPECT_EQ(th.THLoss, 0.5);
  EXPECT_EQ(th.MinPin, 17);
  EXPECT_EQ(th.THRef, -55);
  // A leading number is enough: "-0.5dB" reads as -0.5, while "many" and an empty value leave the
  // field unchanged.
  EXPECT_EQ(th.RefSat, -0.5);
  EXPECT_EQ(th.THEnd, 20);
  // Reading never writes: the file is as it was.
  EXPECT_EQ(dir.Read("ThresH.ini"), "[NON]\r\nTHLoss=0.5\r\nMinPin=many\r\nTHRef=\r\nRefSat=-0.5dB\r\n");
}

TEST(TTH, ReadFromMissingFileOrSection)
{
  TempFolder dir;
  TTH th(dir.Narrow("none.ini").c_str());
  th.THLoss = 1.5;
  EXPECT_EQ(th.ReadWrite('r'), 0);
  EXPECT_EQ(th.THLoss, 1.5);
  EXPECT_EQ(th.SectionExists("NON"), 0);
  EXPECT_FALSE(dir.Exists("none.ini"));

  dir.Write("other.ini", "[SM]\r\nTHLoss=0.7\r\n");
  TTH fromOther(dir.Narrow("other.ini").c_str());
  // The result speaks for the file, not for the section: other.ini has no [NON], yet the read
  // returns 1 and THLoss stays at 0.2.
  EXPECT_EQ(fromOther.ReadWrite('r'), 1);
  EXPECT_EQ(fromOther.THLoss, 0.2);
  EXPECT_EQ(fromOther.ReadWrite("SM", 'r'), 1);
  EXPECT_EQ(fromOther.THLoss, 0.7);
  EXPECT_EQ(fromOther.SectionExists("SM"), 1);
  EXPECT_EQ(fromOther.SectionExists("NON"), 0);
}

TEST(TTH, WriteAppendsTheSectionAndKeepsTheRestOfTheFile)
{
  TempFolder dir;
  dir.Write("ThresH.ini", "; thresholds\r\n[Other]\r\nkeep=1\r\n");
  TTH th(dir.Narrow("ThresH.ini").c_str());
  EXPECT_EQ(th.ReadWrite('w'), 1);
  // The new section goes to the end, and the rewrite also puts a blank line before [Other] that
  // the input did not have.
  EXPECT_EQ(dir.Read("ThresH.ini"), std::string("; thresholds\r\n\r\n[Other]\r\nkeep=1\r\n\r\n") + kDefaultsSection);

  // Keys already in the section are updated in place, others kept.
  dir.Write("ThresH.ini", "[NON]\r\nMinPin=3\r\nmine=x\r\nTHLoss=1\r\n");
  th.THLoss = 0.35;
  th.MinPin = 12;
  EXPECT_EQ(th.ReadWrite('w'), 1);
  // MinPin and THLoss stay at their old places around the foreign key; the keys that were missing
  // follow in the writer's usual order.
  EXPECT_EQ(dir.Read("ThresH.ini"),
            "[NON]\r\nMinPin=12\r\nmine=x\r\nTHLoss=0.35\r\n"
            "THRef=-60\r\nTHEnd=20\r\nTHEndPON=30\r\nEvent=0.02\r\n"
            "dBkm=0.25\r\npolar=0.1\r\nRefSat=-0.2\r\n\r\n");

  TTH back(dir.Narrow("ThresH.ini").c_str());
  EXPECT_EQ(back.ReadWrite('r'), 1);
  EXPECT_EQ(back.THLoss, 0.35);
  EXPECT_EQ(back.MinPin, 12);
}

TEST(TTH, WriteIntoNewFileAndWriteFailure)
{
  TempFolder dir;
  TTH th(dir.Narrow("new.ini").c_str());
  EXPECT_EQ(th.ReadWrite('w'), 1);
  EXPECT_EQ(dir.Read("new.ini"), kDefaultsSection);

  // Writing creates a missing file but not missing folders, so this fails with 0 and the fields
  // keep their values.
  TTH nowhere(dir.Narrow("no\\folder\\ThresH.ini").c_str());
  nowhere.THLoss = 0.9;
  EXPECT_EQ(nowhere.ReadWrite('w'), 0);
  EXPECT_EQ(nowhere.THLoss, 0.9);
}

TEST(TTH, OtherModesTouchNothing)
{
  TempFolder dir;
  dir.Write("ThresH.ini", "[NON]\r\nTHLoss=0.5\r\n");
  TTH th(dir.Narrow("ThresH.ini").c_str());
  // A mode other than 'r' and 'w' reports 1 without looking at the file, so 1 does not prove that
  // anything was read.
  EXPECT_EQ(th.ReadWrite('x'), 1);
  EXPECT_EQ(th.THLoss, 0.2);
  EXPECT_EQ(dir.Read("ThresH.ini"), "[NON]\r\nTHLoss=0.5\r\n");
  TTH missing(dir.Narrow("none.ini").c_str());
  EXPECT_EQ(missing.ReadWrite('x'), 1);
  EXPECT_FALSE(dir.Exists("none.ini"));
}

TEST(TTH, WriteEventLineCutsToThreeDecimals)
{
  struct Case {
    double first, second;
    char kind;
    int32_t index;
    const char* key;
    const char* value;
  };
  // The second value is printed first, at least six characters wide, with the first in brackets.
  // Digits are cut toward zero: -12.3456 x 1000 gives -12345, printed as -12.345, and -0.0019
  // becomes -0.001. Index -1 gives a key without a number.
  const Case cases[] = {
      {1.23456, -12.3456, 'R', 2, "Ev2", "R -12.345(1.234)"},
      {0.0009, 5.5, 'N', -1, "Ev", "N  5.500(0.000)"},
      {-0.0019, 100.9999, 'E', 0, "Ev0", "E 100.999(-0.001)"},
  };
  for (const auto& c : cases) {
    TIniSection section("Events");
    TEventLine line{c.first, c.second, c.kind};
    TTH::WriteEventLine(line, section, c.index);
    ASSERT_NE(section.FindKey(c.key), nullptr) << c.key;
    EXPECT_STREQ(section.FindKey(c.key)->GetValue(), c.value);
    // The line is passed by reference and comes back holding the cut values, not the ones it was
    // given.
    EXPECT_EQ(line.First, static_cast<int32_t>(c.first * 1000) * 0.001);
    EXPECT_EQ(line.Second, static_cast<int32_t>(c.second * 1000) * 0.001);
    EXPECT_EQ(line.Kind, c.kind);
  }
  // Writing the same index twice replaces the value instead of adding a second key.
  TIniSection section("Events");
  TEventLine a{1, 2, 'A'};
  TEventLine b{3, 4, 'B'};
  TTH::WriteEventLine(a, section, 1);
  TTH::WriteEventLine(b, section, 1);
  EXPECT_EQ(section.GetKeyCount(), 1);
  EXPECT_STREQ(section.FindKey("Ev1")->GetValue(), "B  4.000(3.000)");
}

TEST(TdTH, DefaultsReadAndWriteOnMonitorIni)
{
  const TdTH defaults;
  EXPECT_STREQ(defaults.GetFileName().c_str(), "Monitor.ini");
  EXPECT_EQ(defaults.dTHLoss, 0.2);
  EXPECT_EQ(defaults.dTHRef, -60);
  EXPECT_EQ(defaults.ddBkm, 0.25);

  TempFolder dir;
  dir.Write("Monitor.ini", "[NON]\r\ndTHLoss=0.4\r\nd(dBkm)=oops\r\n[Trace]\r\ndTHRef=-50\r\n");
  TdTH th(dir.Narrow("Monitor.ini").c_str());
  EXPECT_EQ(th.ReadWrite('r'), 1);
  EXPECT_EQ(th.dTHLoss, 0.4);
  EXPECT_EQ(th.dTHRef, -60);
  EXPECT_EQ(th.ddBkm, 0.25);
  // A second read lays [Trace] over what [NON] gave: dTHRef becomes -50, and dTHLoss, which has no
  // key there, remains 0.4.
  EXPECT_EQ(th.ReadWrite("Trace", 'r'), 1);
  EXPECT_EQ(th.dTHRef, -50);

  th.ddBkm = 0.125;
  EXPECT_EQ(th.ReadWrite("Trace", 'w'), 1);
  // The 0.4 taken from [NON] is now written to [Trace] too, while the unreadable value in [NON] is
  // left as it stands.
  EXPECT_EQ(dir.Read("Monitor.ini"),
            "[NON]\r\ndTHLoss=0.4\r\nd(dBkm)=oops\r\n\r\n"
            "[Trace]\r\ndTHRef=-50\r\ndTHLoss=0.4\r\nd(dBkm)=0.125\r\n\r\n");
  EXPECT_EQ(th.ReadWrite('x'), 1);

  TdTH missing(dir.Narrow("none.ini").c_str());
  missing.dTHLoss = 3;
  EXPECT_EQ(missing.ReadWrite('r'), 0);
  EXPECT_EQ(missing.dTHLoss, 3);
}

}  // namespace
