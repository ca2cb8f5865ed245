// The analysis summary ini.
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "analysis/AnalysisSummary.h"
#include "analysis/TAutoAnalyzer.h"

TEST(AnalysisSummary, MainValuesAndOneSectionPerRecord)
{
  TAutoAnalyzer an;
  an.EndDistance = 2.5;
  an.TotalLoss = 1.25;
  an.DeadZone01 = 0.01;
  auto* a = new TAutoEvent();
  a->StartDist = 0.1;
  a->LeadEndDist = a->EventDist = 1.1;
  a->StartLevel = -10;
  a->LeadEndLevel = -10.2;
  a->Loss = 0.3;
  a->PeakLevel = -9;
  a->Kind = 'R';
  an.Events.Add(a);
  auto* b = new TAutoEvent(*a);
  // The copy differs in two ways: its event lies 0.1 km past the lead-in end, so "Le" is written,
  // and its kind is unset, so the reflection key carries no letter, "Refl" instead of "ReflR".
  b->EventDist = 1.2;
  b->Kind = 0;
  an.Events.Add(b);
  TIni ini;
  // Success is 1 here, whereas SaveSummary and Load below report it as 0.
  EXPECT_EQ(an.WriteSummary(ini), 1);
  TIniSection* main = ini.FindSection("Main");
  ASSERT_NE(main, nullptr);
  EXPECT_STREQ(main->FindKey("Lines")->GetValue(), "2");
  EXPECT_STREQ(main->FindKey("Lend")->GetValue(), "2.5");
  EXPECT_STREQ(main->FindKey("Dz0.1dB")->GetValue(), "0.01");
  TIniSection* l0 = ini.FindSection("Line0");
  ASSERT_NE(l0, nullptr);
  EXPECT_EQ(l0->FindKey("Le"), nullptr);  // the event at the line's end
  // The lead-in falls from -10 to -10.2 dB between 0.1 and 1.1 km, hence 0.2 dB/km.
  EXPECT_STREQ(l0->FindKey("dB/km")->GetValue(), "0.2");
  EXPECT_STREQ(l0->FindKey("ReflR")->GetValue(), "-9");
  TIniSection* l1 = ini.FindSection("Line1");
  ASSERT_NE(l1, nullptr);
  EXPECT_STREQ(l1->FindKey("Le")->GetValue(), "1.2");
  EXPECT_STREQ(l1->FindKey("Refl")->GetValue(), "-9");
  // The same as a file.
  TempFolder dir;
  const std::string path = dir.Narrow("summary.ini");
  EXPECT_EQ(an.SaveSummary(path.c_str()), 0);
  // Loading into a fresh TIni shows that the sections survive the round trip through the file.
  TIni back(path.c_str());
  EXPECT_EQ(back.Load(), 0);
  EXPECT_NE(back.FindSection("Line1"), nullptr);
  EXPECT_NE(dir.Read("summary.ini").find("[Line1]"), std::string::npos);
}
