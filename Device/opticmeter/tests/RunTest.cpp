// opticmeter run from a copy of the staged instrument through winrun (or
// started plainly for the exit codes), with the meter's input set as devsim
// sets it; afterwards the machine's files show what the program did. The
// pictures stay in artifacts/winrun/opticmeter_<script>/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "olt/OltDriver.h"
#include "standin/path.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class OpticmeterRun : public ::testing::Test {
protected:
  void TearDown() override { win::SetMachineRoot(savedRoot_); }

  // The program folder copied (not linked: the program writes opm.ini and
  // its log there) beside a copy of the staged hive.
  void Prepare(const std::string& name)
  {
    out_ = fs::path(ARTIFACTS_DIR) / ("opticmeter_" + name);
    root_ = out_ / "root";
    std::error_code error;
    fs::remove_all(out_, error);
    fs::create_directories(root_ / "Windows" / "Registry");
    fs::create_directories(root_ / "Hard Disk" / "Data");
    fs::copy_file(fs::path(STAGE_INSTRUMENT_DIR) / "Windows" / "Registry" / "instrument.hive",
                  root_ / "Windows" / "Registry" / "instrument.hive");
    const fs::path from = PROGRAM_DIR;
    fs::create_directories(Program());
    for (const char* item : {"opticmeter", "otdrcore.so", "uistrings_ru.so", "lib", "etc", "etc_gui"})
      fs::copy(from / item, Program() / item, fs::copy_options::recursive);
    savedRoot_ = win::MachineRoot();
  }
  fs::path Program() const { return root_ / "Hard Disk" / "Software" / "reflect"; }

  void Light(std::map<int, double> powers, bool missing = false)
  {
    win::SetMachineRoot(root_);
    OltInput input;
    input.powerDbm = std::move(powers);
    input.noise = 0.5;
    input.missing = missing;
    ASSERT_TRUE(OltStateFile::Write(input));
    win::SetMachineRoot(savedRoot_);
  }

  int Run(const std::string& script)
  {
    const std::string command = "\"" + std::string(WINRUN) + "\" --virtual-clock --machine instrument --out \"" +
                                out_.string() + "\" --root \"" + root_.string() + "\" --timeout 30s --script \"" +
                                std::string(SCRIPTS_DIR) + "/" + script + "\" \"" +
                                (Program() / "opticmeter").string() + "\" > \"" + out_.string() + "/winrun.log\" 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
  }

  // Started as the main application starts it: no window script, only the code.
  int Start()
  {
    const std::string command = "WIN_ROOT=\"" + root_.string() + "\" WIN_MACHINE=instrument \"" +
                                (Program() / "opticmeter").string() + "\" > \"" + out_.string() + "/start.log\" 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
  }

  std::string Log() const { return ReadText(out_ / "winrun.log"); }
  std::string Ini() const { return ReadText(Program() / "etc_gui" / "opm.ini"); }

  fs::path out_;
  fs::path root_;
  fs::path savedRoot_;
};

TEST_F(OpticmeterRun, MeterScreen)
{
  Prepare("meter");
  Light({{1310, -10.0}});
  ASSERT_EQ(Run("meter.winrun"), 0) << Log();
  const std::string ini = Ini();
  EXPECT_NE(ini.find("ActiveWaveLengthIndex=2"), std::string::npos) << "the chosen wavelength is kept\n" << ini;
  EXPECT_NE(ini.find("ReferenceLevel2=-10."), std::string::npos) << "the captured reference is kept\n" << ini;
  EXPECT_NE(ReadText(Program() / "opticmeter.log").find("OTDR initialization sucessfull"), std::string::npos);
}

// The reference level typed in: a text that is a number only in its
// beginning is refused, the one typed anew is kept.
TEST_F(OpticmeterRun, ReferenceLevelTypedIn)
{
  Prepare("reference-entry");
  Light({{1310, -10.0}});
  ASSERT_EQ(Run("reference-entry.winrun"), 0) << Log();
  const std::string ini = Ini();
  EXPECT_NE(ini.find("ReferenceLevel1=-10.5"), std::string::npos) << ini;
}

TEST_F(OpticmeterRun, LightSource)
{
  Prepare("light");
  Light({});
  ASSERT_EQ(Run("light.winrun"), 0) << Log();
}

TEST_F(OpticmeterRun, ResultsSavedAndOpened)
{
  Prepare("results");
  Light({{1310, -23.5}});
  ASSERT_EQ(Run("results.winrun"), 0) << Log();
  const std::string file = ReadText(root_ / "Hard Disk" / "Data" / "temp.txt");
  size_t entries = 0;
  for (size_t at = file.find("\"Date\""); at != std::string::npos; at = file.find("\"Date\"", at + 1))
    ++entries;
  EXPECT_EQ(entries, 2u) << "three stored, one deleted\n" << file;
  EXPECT_NE(file.find("\"Abs\": \"-23."), std::string::npos) << file;
}

TEST_F(OpticmeterRun, PeriodicSaving)
{
  Prepare("autosave");
  Light({{1310, -31.0}});
  ASSERT_EQ(Run("autosave.winrun"), 0) << Log();
}

TEST_F(OpticmeterRun, WithoutMeter)
{
  Prepare("nometer");
  Light({}, true);
  ASSERT_EQ(Run("nometer.winrun"), 0) << Log();
}

TEST_F(OpticmeterRun, ExitCodes)
{
  Prepare("exit");
  Light({}, true);
  fs::rename(Program() / "otdrcore.so", out_ / "otdrcore.so");
  EXPECT_EQ(Start(), 1) << "no engine: the OTDR cannot be initialised";
  fs::rename(out_ / "otdrcore.so", Program() / "otdrcore.so");
  fs::rename(Program() / "etc_gui" / "opm.ini", out_ / "opm.ini");
  EXPECT_EQ(Start(), 2) << "no meter and no configuration for the light source";
  EXPECT_NE(ReadText(Program() / "opticmeter.log").find("Can't initialize power meter..."), std::string::npos);
}

}  // namespace
