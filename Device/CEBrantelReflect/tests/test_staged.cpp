// The staged instrument tree read back through the program's own readers:
// the hive's start-up settings, the analysis thresholds, the pass/fail sets
// and the light-source table.
#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/TTH.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/PassFailThresholdsContainer.h"
#include "devui/AppConfig.h"
#include "utility/TIni.h"
#include "win/TempMachine.h"
#include "win/registry.h"

namespace {

namespace fs = std::filesystem;

// A copy of the staged tree, so that the test changes nothing of it.
class StagedTree : public ::testing::Test {
protected:
  // Rebuilds on the temporary machine just the part of the tree the tests read: the hive and three
  // ini files, under the same relative paths as on the stage. A test that reads another staged
  // file needs it added to the list here.
  void SetUp() override
  {
    const fs::path stage = STAGE_INSTRUMENT_DIR;
    // copy_file does not create folders, so the target folder has to exist before the copy.
    fs::create_directories(machine_.Root() / "Windows" / "Registry");
    fs::copy_file(stage / "Windows" / "Registry" / "instrument.hive",
                  machine_.Root() / "Windows" / "Registry" / "instrument.hive");
    const fs::path program = "Hard Disk/Software/reflect";
    for (const char* file : {"etc/ThresH.ini", "etc_gui/pass_fail_thresholds.ini", "etc_gui/opm.ini"}) {
      // The listed files lie in two folders, etc and etc_gui, so the parent is made per file;
      // create_directories accepts one that already exists.
      fs::create_directories((machine_.Root() / program / file).parent_path());
      fs::copy_file(stage / program / file, machine_.Root() / program / file);
    }
    win::SetRegistryHive(machine_.Root() / "Windows" / "Registry" / "instrument.hive");
  }
  // The hive path is set outside the fixture, so it is cleared here, or a later test could go on
  // reading this test's copy.
  void TearDown() override { win::SetRegistryHive({}); }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "brantel_staged"};
};

TEST_F(StagedTree, StartUpSettingsComeFromTheHive)
{
  CAppConfig store(u"Software\\ZRV");
  CCEMorvikReflectConfig config(store);
  const LanguageSettings language = config.GetLanguageSettings();
  EXPECT_EQ(language.languageDll, CString(u"uistrings_ru.dll"));
  EXPECT_EQ(config.GetFontsFolderPath(), CString(u"\\Hard Disk\\Software\\reflect\\share\\fonts\\"));
  EXPECT_EQ(config.GetReportFont(language.reportLanguage), CString(u"DejaVuSans.ttf"));
  EXPECT_EQ(config.GetIdDll(), CString(u"link_local.dll"));
  EXPECT_FALSE(config.GetDeviceType().IsEmpty());
  EXPECT_TRUE(config.IsTouchPresent());
  // Only the presence of these two values is checked, so their content may change without breaking
  // the test.
  EXPECT_TRUE(CAppConfig::ReadRegistryValue(u"SOFTWARE\\Quendor", u"Build date").has_value());
  EXPECT_TRUE(CAppConfig::ReadRegistryValue(u"Ident", u"Name").has_value());
}

TEST_F(StagedTree, ThresholdAndLightSourceFiles)
{
  TTH thresholds("\\Hard Disk\\Software\\reflect\\etc\\ThresH.ini");
  // A value the file does not hold: the 0.2 expected below can then only come from the read, not
  // from what the object held before.
  thresholds.THLoss = 99;
  ASSERT_EQ(thresholds.ReadWrite("MINIMAL", 'r'), 1);
  EXPECT_DOUBLE_EQ(thresholds.THLoss, 0.2);
  EXPECT_DOUBLE_EQ(thresholds.dBkm, 0.25);
  EXPECT_EQ(thresholds.MinPin, 10);
  TIni ini("\\Hard Disk\\Software\\reflect\\etc\\ThresH.ini");
  // Load reports success as 0, whereas ReadWrite above reports it as 1.
  ASSERT_EQ(ini.Load(), 0);
  // The fallback 0 differs from the expected value, so a missing key fails the check instead of
  // passing unnoticed.
  EXPECT_EQ(ini.GetInt("ConQuality", "MaxRef", 0), -38000);
  EXPECT_DOUBLE_EQ(ini.GetDouble("Power", "THP", 0), -40000);

  TIni opm("\\Hard Disk\\Software\\reflect\\etc_gui\\opm.ini");
  ASSERT_EQ(opm.Load(), 0);
  EXPECT_EQ(opm.GetInt("LightSource", "LsLasersNum", 0), 2);
  EXPECT_EQ(opm.GetInt("LightSource", "LsLaserWaveLength1", 0), 1550);

  PassFailThresholdsContainer sets;
  // The program folder ends in a backslash because the configuration gives only the relative part,
  // which must lead to the pass/fail file that SetUp copied.
  const std::u16string path =
      u"\\Hard Disk\\Software\\reflect\\" +
      std::u16string(CCEMorvikReflectConfig::GetPassFailThresholdsRelativeFilePath().GetString());
  ASSERT_TRUE(sets.ReadFromDisk(path));
  ASSERT_TRUE(sets.HasThresholdsWithName(u"default"));
  EXPECT_TRUE(sets.IsImmutable(sets.GetIndexByName(u"default")));
  EXPECT_FALSE(sets.IsImmutable(sets.GetIndexByName(u"user")));
  EXPECT_DOUBLE_EQ(sets.GetThresholdsByName(u"default").GetAttenuationThreshold(1550), 0.25);
}

}  // namespace
