// The engine binding on the real engine library and on a stand-in that
// reports what it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CoreTestSupport.h"
#include "appcore/MeasurementModuleBinding.h"
#include "devui/Logging.h"
#include "sor/TLenUnit.h"
#include "utility/TLogFile.h"

namespace {

// Ends in a backslash because the tests append a library's file name to it directly, with no
// separator in between.
constexpr const char* kProgramFolder = "\\Hard Disk\\Software\\reflect\\";

// Gives each test a machine whose program folder holds both engine libraries, and an open log. The
// tests then judge a binding by its return value, by which entry pointers are set, and by the
// lines it leaves in the log.
class Binding : public CoreMachineTest {
protected:
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    program_ = machine_->Root() / "Hard Disk" / "Software" / "reflect";
    std::filesystem::create_directories(program_);
    // Both libraries lie here as .so while the tests ask for .dll names, so every successful load
    // also depends on the one being found for the other.
    std::filesystem::copy_file(OTDRCORE_MODULE, program_ / "otdrcore.so");
    std::filesystem::copy_file(FAKE_ENGINE_MODULE, program_ / "fake_engine.so");
    // The same log file under two names: the host's path, by which Log() reads it, and below it
    // the machine's path, by which TLogFile writes it.
    logPath_ = (program_ / "reflect.log").string();
    log_ = std::make_unique<TLogFile>("\\Hard Disk\\Software\\reflect\\reflect.log", true, 0);
    LogFile = log_.get();
  }
  void TearDown() override
  {
    // The global pointer is cleared before its object goes, so that nothing can log through a
    // dangling pointer; the machine is torn down last.
    LogFile = nullptr;
    log_.reset();
    CoreMachineTest::TearDown();
  }
  std::string Log() const
  {
    // Reads the whole file anew at each call, while log_ still has it open. A file that cannot be
    // opened gives an empty string.
    std::ifstream in(logPath_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path program_;
  std::string logPath_;
  std::unique_ptr<TLogFile> log_;
  TLenUnit lenUnit_;
};

TEST_F(Binding, EngineExportsItsEntriesOnly)
{
  MeasurementModuleBinding binding(kProgramFolder);
  ASSERT_TRUE(binding.Bind("otdrcore.dll", &lenUnit_));
  EXPECT_TRUE(binding.IsLoaded());
  EXPECT_NE(binding.InitOTDR, nullptr);
  EXPECT_NE(binding.MeasFull, nullptr);
  EXPECT_NE(binding.ServiceFunction, nullptr);
  EXPECT_NE(binding.MeasStep, nullptr);
  EXPECT_NE(binding.MeasStop, nullptr);
  EXPECT_NE(binding.MeasPrepare, nullptr);
  // Bind succeeded above, so an entry the library does not export stays null and does not fail the
  // load.
  EXPECT_EQ(binding.InitOTDREx, nullptr);
  for (FARPROC entry :
       {binding.MD_AddContext, binding.MD_AddDevice, binding.MD_DeleteContext, binding.MD_DeleteDevice,
        binding.MD_InitOTDR, binding.MD_MeasFull, binding.MD_ServiceFunction, binding.MD_MeasStep, binding.MD_MeasStop,
        binding.MD_MeasPrepare, binding.GetSorSize, binding.GetSorData, binding.CreateSorPtr, binding.DestroySorPtr})
    EXPECT_EQ(entry, nullptr);
  EXPECT_NE(Log().find("module loaded:"), std::string::npos);
}

TEST_F(Binding, EngineInitialisationGetsFolderLogAndUnit)
{
  MeasurementModuleBinding binding(kProgramFolder);
  ASSERT_TRUE(binding.Bind("fake_engine.dll", &lenUnit_));
  // The reporting functions are looked up in the binding's own module, so they read the variables
  // that its DllInit call filled.
  HMODULE module = binding.GetModule();
  auto folder = reinterpret_cast<const char* (*)()>(GetProcAddress(module, "FakeBaseFolder"));
  auto log = reinterpret_cast<void* (*)()>(GetProcAddress(module, "FakeLogFile"));
  auto unit = reinterpret_cast<void* (*)()>(GetProcAddress(module, "FakeLenUnit"));
  ASSERT_NE(folder, nullptr);
  EXPECT_STREQ(folder(), kProgramFolder);
  EXPECT_EQ(log(), log_.get());
  EXPECT_EQ(unit(), &lenUnit_);
  ASSERT_NE(binding.InitOTDR, nullptr);
  EXPECT_EQ(binding.InitOTDR(109, "link_local.dll", 0), 110);
  EXPECT_EQ(binding.ServiceFunction(21, nullptr, nullptr), 42);
  EXPECT_NE(binding.MD_AddDevice, nullptr);
  EXPECT_EQ(binding.MeasStep, nullptr);
}

// A name with a drive is used as it stands; the base folder is not put in front.
TEST_F(Binding, NameWithColonIsLoadedUnchanged)
{
  const std::string full = "C:" + std::string(kProgramFolder) + "fake_engine.dll";
  MeasurementModuleBinding wrongBase("\\Nowhere\\");
  EXPECT_FALSE(wrongBase.Bind("fake_engine.dll", &lenUnit_));
  EXPECT_NE(Log().find("error loading module:"), std::string::npos);
  EXPECT_NE(Log().find("\\Nowhere\\fake_engine.dll"), std::string::npos);
  EXPECT_EQ(wrongBase.InitOTDR, nullptr);
  EXPECT_FALSE(wrongBase.IsLoaded());
  // The instrument has no drives; an absolute path with no colon is the form
  // that reaches the same library.
  MeasurementModuleBinding noBase("");
  EXPECT_TRUE(noBase.Bind(std::string(kProgramFolder) + "fake_engine.dll", &lenUnit_));
  MeasurementModuleBinding withBase(kProgramFolder);
  // The result is left unchecked, since only the path written to the log matters here.
  withBase.LoadModule(full, &lenUnit_);
  const std::string log = Log();
  EXPECT_NE(log.find("module: " + full), std::string::npos) << log;
  EXPECT_EQ(log.find(std::string(kProgramFolder) + "C:"), std::string::npos) << "the base folder was put in front";
}

// After a failed second load nothing of the released library may be called.
TEST_F(Binding, FailedSecondLoadLeavesNoEntryOfTheFreedLibrary)
{
  MeasurementModuleBinding binding(kProgramFolder);
  ASSERT_TRUE(binding.Bind("fake_engine.dll", &lenUnit_));
  ASSERT_NE(binding.InitOTDR, nullptr);
  // The same binding object is used again: the failed load must leave it with neither the old
  // module nor its pointers.
  EXPECT_FALSE(binding.Bind("missing_engine.dll", &lenUnit_));
  EXPECT_FALSE(binding.IsLoaded());
  EXPECT_EQ(binding.GetModule(), nullptr);
  EXPECT_EQ(binding.InitOTDR, nullptr);
  EXPECT_EQ(binding.ServiceFunction, nullptr);
  EXPECT_EQ(binding.MD_AddDevice, nullptr);
  ASSERT_TRUE(binding.Bind("otdrcore.dll", &lenUnit_));
  EXPECT_EQ(binding.MD_AddDevice, nullptr);
  EXPECT_NE(binding.MeasPrepare, nullptr);
}

}  // namespace
