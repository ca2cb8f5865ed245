// autoanalysis.so loaded by name as the engine loads it: the version text,
// the requests and failures that stay inside the module.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "SyntheticLink.h"
#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoData.h"
#include "analysis/TTH.h"
#include "sor/TSorData.h"

// Loads the analysis module through the Windows library calls and drives it only through its three
// exports, so the C interface is exercised as well as the results behind it. The fixture loads the
// library and resolves the exports before a test body runs, then frees the library afterwards.
// Traces are generated in memory from one link description. Comparisons need a base that has been
// analysed and given a monitoring level, which a helper prepares by calling the analyser directly.
class TLogFile;

namespace {

// The exports' own types: a call through another type is undefined.
using DllInitFn = void (*)(TLogFile*);
using GetModuleVersionFn = int32_t (*)(char*, int32_t);
using ServiceFunctionFn = int32_t (*)(uint32_t, uint32_t*, TAutoData*);

// Base and measured traces share this text, including the noise seed, so a comparison between them
// starts from the same link. The three fibre lengths add up to 6000, which leaves part of the 8000
// range beyond the end reflection.
const char* const Link =
    "link name=module\n"
    "acquisition wavelength=1550 pulse=100 spacing=1 range=8000 averages=16384 launch=-8 noise=0.002 "
    "bandwidth=100 seed=3\n"
    "front reflectance=-50\n"
    "fibre length=2000\n"
    "splice loss=0.8\n"
    "fibre length=2000\n"
    "splice loss=0.6\n"
    "fibre length=2000\n"
    "end reflectance=-20\n";

class AutoAnalysisModule : public ::testing::Test {
protected:
  // A failed assertion here skips the test body but not TearDown, so the pointers need no further
  // checks in the tests.
  void SetUp() override
  {
    ::setenv("WIN_DLL_PATH", AUTOANALYSIS_DIR, 1);
    module_ = LoadLibraryA("autoanalysis.dll");
    ASSERT_NE(module_, nullptr);
    dllInit = reinterpret_cast<DllInitFn>(GetProcAddress(module_, "DllInit"));
    getModuleVersion = reinterpret_cast<GetModuleVersionFn>(GetProcAddress(module_, "GetModuleVersion"));
    serviceFunction = reinterpret_cast<ServiceFunctionFn>(GetProcAddress(module_, "ServiceFunction"));
    ASSERT_NE(dllInit, nullptr);
    ASSERT_NE(getModuleVersion, nullptr);
    ASSERT_NE(serviceFunction, nullptr);
    // With a null log the module's catch handlers skip logging and just return the failure code.
    dllInit(nullptr);
  }
  void TearDown() override
  {
    if (module_)
      FreeLibrary(module_);
  }

  HMODULE module_ = nullptr;
  DllInitFn dllInit = nullptr;
  GetModuleVersionFn getModuleVersion = nullptr;
  ServiceFunctionFn serviceFunction = nullptr;
};

// A base trace: analysed, with one monitoring level and relative thresholds.
void MakeBase(TSorData& base)
{
  ASSERT_TRUE(MakeSyntheticTrace(Link, base));
  TAutoAnalyzer analyzer;
  // Must come before the loop below: a fresh synthetic trace has TNKE 0, so no threshold sets
  // would be inserted.
  analyzer.AnalyseTrace(&base, nullptr);
  auto* level = new TRFTSLevel();
  level->LevelName = "Level 1";
  level->Enabled = 1;
  for (int32_t i = 0; i < base.KeyEvents->TNKE; ++i) {
    TThresholdsRFTSSet set;
    set.Thresholds[0].RelativeThreshold = 500;
    set.Thresholds[1].RelativeThreshold = 5000;
    set.Thresholds[2].RelativeThreshold = 100;
    level->InsertEventThresholds(set, i);
  }
  base.RFTSParameters->AddLevel(level);
  // Index of the level just added, the only one this helper adds.
  base.RFTSParameters->ActiveLevel = 0;
}

}  // namespace

TEST_F(AutoAnalysisModule, VersionTextInTwoCalls)
{
  // A null buffer asks for the size: 11 characters plus the terminator give 12.
  EXPECT_EQ(getModuleVersion(nullptr, 0), 12);
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(getModuleVersion(buffer, 64), 12);
  EXPECT_STREQ(buffer, "2.11.3.1897");
  std::memset(buffer, 'x', sizeof buffer);
  // The copy is cut to min(12, 5) = 5 bytes, so the sixth byte keeps its 'x' fill.
  EXPECT_EQ(getModuleVersion(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 6), "2.11.x");  // no terminator
  EXPECT_EQ(getModuleVersion(buffer, 0), 0);
}

TEST_F(AutoAnalysisModule, UnknownCodeChangesNothing)
{
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link, trace));
  TAutoData args;
  args.trace = &trace;
  uint32_t flags = 1;
  // The result 1 does not tell an ignored code from a completed analysis, so the levels are copied
  // here to compare afterwards.
  const auto before = trace.DataPoints->Levels;
  EXPECT_EQ(serviceFunction(7, &flags, &args), 1);
  EXPECT_EQ(trace.KeyEvents->TNKE, 0);
  EXPECT_EQ(trace.DataPoints->Levels, before);
  EXPECT_EQ(serviceFunction(0, &flags, nullptr), 1);
}

TEST_F(AutoAnalysisModule, AnalysisAndReduction)
{
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link, trace));
  TAutoData args;
  args.trace = &trace;
  uint32_t flags = 0;
  EXPECT_EQ(serviceFunction(0, &flags, &args), 1);
  const int32_t found = trace.KeyEvents->TNKE;
  EXPECT_GE(found, 3);

  TSorData reduced;
  ASSERT_TRUE(MakeSyntheticTrace(Link, reduced));
  args.trace = &reduced;
  flags = 0xFFFFFFFFu;  // not read for code 1
  EXPECT_EQ(serviceFunction(1, &flags, &args), 1);
  ASSERT_EQ(reduced.KeyEvents->TNKE, 2);
  // The reduction keeps two events, and the second must lie at the same EPT as the last event of
  // the full analysis.
  EXPECT_EQ(reduced.KeyEvents->Events.At(1)->EPT, trace.KeyEvents->Events.At(found - 1)->EPT);
}

TEST_F(AutoAnalysisModule, ComparisonWithoutActiveLevel)
{
  TSorData base;
  MakeBase(base);
  // The base holds one level, at index 0, so index 3 selects none.
  base.RFTSParameters->ActiveLevel = 3;
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link, trace));
  TAutoData args;
  args.trace = &trace;
  args.base = &base;
  uint32_t flags = 0;
  EXPECT_EQ(serviceFunction(2, &flags, &args), 10003);
  // The export's catch path returns the same number without touching the trace, so the stored
  // result shows that the comparison itself reported it.
  EXPECT_EQ(trace.RFTSEvents->MonitorResult, 10003);
}

TEST_F(AutoAnalysisModule, IdenticalTracePasses)
{
  TSorData base;
  MakeBase(base);
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link, trace));
  TAutoData args;
  args.trace = &trace;
  uint32_t flags = 0;
  ASSERT_EQ(serviceFunction(0, &flags, &args), 1);  // measured traces are analysed first
  args.base = &base;
  EXPECT_EQ(serviceFunction(2, &flags, &args), 1);
  EXPECT_EQ(trace.RFTSEvents->MonitorResult, 1);
  EXPECT_EQ(trace.RFTSEvents->Flags & 4, 0);
  EXPECT_STREQ(trace.RFTSEvents->LevelName.c_str(), "Level 1");
}

// The re-evaluation of a trace whose own monitoring set-up lacks the base's
// level fails inside the module; the host sees the failure result.
TEST_F(AutoAnalysisModule, ExceptionStaysInsideTheModule)
{
  TSorData base;
  MakeBase(base);
  TSorData trace;
  ASSERT_TRUE(MakeSyntheticTrace(Link, trace));
  TAutoData args;
  args.trace = &trace;
  args.base = &base;
  uint32_t flags = 1;
  // Starts at a value other than 10003, so the check below can pass only if the call returned the
  // failure code.
  int32_t result = 0;
  EXPECT_NO_THROW(result = serviceFunction(2, &flags, &args));
  EXPECT_EQ(result, 10003);
}
