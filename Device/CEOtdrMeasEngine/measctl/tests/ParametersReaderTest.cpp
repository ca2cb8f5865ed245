// Section "MEAS" into the measurement parameter record.
#include <gtest/gtest.h>

#include <filesystem>

#include "ParametersReader.h"

namespace {

// Feeds small ini texts to the parameter reader and checks the derived fields, the clamping of odd
// values and the keys it adds. The caller owns the ini object, so a test can inspect it after the
// read.
TParametersMF ReadText(const char* text, TIni& ini)
{
  ini.LoadFromText(TString(text));
  TParametersMF r;
  ReadParametersFromIni(r, ini);
  return r;
}

TEST(MeasctlParameters, RangeDefaultsFromGroupIndexAndLength)
{
  TIni ini;
  TParametersMF r = ReadText("[MEAS]\nGI=1.5\nLmax=10\n", ini);
  // Fits a two-way time: 2 x 10 km x 1.5 / 300000 km/s = 100 us = 100000 ns.
  EXPECT_DOUBLE_EQ(r.LmaxNs, 100000.0);
  EXPECT_DOUBLE_EQ(r.L2, 100000.0);
  EXPECT_EQ(r.X, 1);
  EXPECT_EQ(r.ExtraWindow, 0.0);
  // Missing keys were added to the section.
  TIniSection* s = ini.FindSection("MEAS");
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->FindKey("ScaleAVR"), nullptr);
  EXPECT_NE(s->FindKey("Lmax(nS)"), nullptr);
}

TEST(MeasctlParameters, FlagsAndEmptyValues)
{
  struct Case {
    const char* text;
    uint8_t extraLM;
    uint16_t x;
  };
  // ExtraLM is reduced to 0 or 1, with negatives giving 0; an empty X counts as a missing one and
  // gives 1.
  const Case cases[] = {
      {"[MEAS]\nExtraLM=-3\n", 0, 1},
      {"[MEAS]\nExtraLM=2\nX=\n", 1, 1},
      {"[MEAS]\nX=4\n", 0, 4},
  };
  for (const Case& c : cases) {
    TIni ini;
    TParametersMF r = ReadText(c.text, ini);
    EXPECT_EQ(r.ExtraLM, c.extraLM) << c.text;
    EXPECT_EQ(r.X, c.x) << c.text;
  }
}

TEST(MeasctlParameters, PulseAndScaleCopies)
{
  TIni ini;
  TParametersMF r = ReadText("[MEAS]\nPulse=100\nScaleAVR=16\nhPoints=3\n", ini);
  EXPECT_DOUBLE_EQ(r.PulseNs, 100.0);
  EXPECT_EQ(r.SavedScaleAVR, 16);
  // The factor is a power of two, 2^3 = 8; an exponent of 40 gives 0.
  EXPECT_EQ(r.HPointsFactor, 8);
  TIni big;
  EXPECT_EQ(ReadText("[MEAS]\nhPoints=40\n", big).HPointsFactor, 0);
}

TEST(MeasctlParameters, MissingFileKeepsDefaults)
{
  TParametersMF r;
  r.GI = 1.5;
  r.Lmax = 10;
  r.ScaleAVR = 7;
  const std::string path = (std::filesystem::temp_directory_path() / "measctl-no-such-file.ini").string();
  EXPECT_NE(ReadParametersFromFile(r, path.c_str()), 0);
  // The derived range is still computed from the preset GI and Lmax when the file can't be read.
  EXPECT_DOUBLE_EQ(r.LmaxNs, 100000.0);
  EXPECT_EQ(r.ScaleAVR, 7);
}

TEST(MeasctlParameters, ReadOutCounts)
{
  TParametersMF r;
  r.ScaleAVR = 16;
  for (int32_t n : {16, 304, 1088})
    EXPECT_EQ(IsValidPointDivisor(r, n), 1) << n;
  // 80 and 1056 are multiples of 16 (5 x 16, 66 x 16) yet refused, so divisibility alone is not
  // enough.
  for (int32_t n : {80, 1056, 17})
    EXPECT_EQ(IsValidPointDivisor(r, n), 0) << n;
  r.ScaleAVR = 0;
  EXPECT_EQ(IsValidPointDivisor(r, 5), 0);  // no step: no division by zero
}

}  // namespace
