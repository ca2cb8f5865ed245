// The engine as its hosts load it: the exports of otdrcore.so, the guard
// before DllInit and the engine's own log.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "sor/TLenUnit.h"
#include "utility/TLogFile.h"

using otdrcore_test::EngineMachine;
using otdrcore_test::kProgramFolder;

namespace {

// The message box stub keeps its last arguments here. SetUp clears the call count and leaves the
// texts and type alone, so check boxCalls before reading the others.
std::u16string boxText;
std::u16string boxCaption;
UINT boxType = 0;
int boxCalls = 0;

}  // namespace

// The window system's message box as the engine finds it in the program.
extern "C" __attribute__((visibility("default"))) int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
  ++boxCalls;
  boxText = text;
  boxCaption = caption;
  boxType = type;
  return 1;
}

namespace {

using DllInitProc = void (*)(const char*, TLogFile*, TLenUnit*);
using InitOTDRProc = int32_t (*)(int32_t, const char*, int32_t);

// The engine library copied into the instrument's program folder and loaded from there.
class EngineExports : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The file is copied as otdrcore.so but loaded below as otdrcore.dll with a device path, so
    // the load depends on the loader mapping both the folder and the extension.
    std::filesystem::copy_file(OTDRCORE_MODULE, machine.Program() / "otdrcore.so");
    machine.EtcFixture("Model.ini");
    // The port library named here does not exist, so a call that gets past the DllInit guard still
    // ends in a load failure and never opens a port.
    machine.EtcText("otdr_reflect.ini", "[port]\nCOM=none.dll\n");
    engine = LoadLibraryA("/Hard Disk/Software/reflect/otdrcore.dll");
    ASSERT_NE(engine, nullptr);
    dllInit = reinterpret_cast<DllInitProc>(GetProcAddress(engine, "DllInit"));
    initOTDR = reinterpret_cast<InitOTDRProc>(GetProcAddress(engine, "InitOTDR"));
    ASSERT_NE(dllInit, nullptr);
    ASSERT_NE(initOTDR, nullptr);
    boxCalls = 0;
  }
  void TearDown() override
  {
    // The engine is null when the load in SetUp failed or when a test unloaded it early to read a
    // log. Such a test must clear the pointer, or the library would be freed twice.
    if (engine != nullptr)
      FreeLibrary(engine);
  }

  EngineMachine machine;
  TLenUnit lenUnit;
  HMODULE engine = nullptr;
  DllInitProc dllInit = nullptr;
  InitOTDRProc initOTDR = nullptr;
};

TEST_F(EngineExports, OnlyTheEntryPointsAreExported)
{
  EXPECT_NE(GetProcAddress(engine, "DllMain"), nullptr);
  // InitOTDRTest.cpp calls this C++ function directly, but a host must not find it under its plain
  // name.
  EXPECT_EQ(GetProcAddress(engine, "EngineInitOTDR"), nullptr);
  EXPECT_EQ(GetProcAddress(engine, "_Z13EngineInitOTDRiPKci"), nullptr);
}

TEST_F(EngineExports, CallsBeforeDllInitShowTheBoxAndAnswerOne)
{
  // The guard answers 1, which differs from the 8xx codes of a failed start, and does so before
  // the library name matters.
  EXPECT_EQ(initOTDR(109, "fake_link.dll", 0), 1);
  EXPECT_EQ(boxCalls, 1);
  EXPECT_EQ(boxText, u"Library has not been initialized. Call DllInit() first.");
  EXPECT_EQ(boxCaption, u"otdrcore.dll");
  // 0x10 is MB_ICONERROR together with the plain OK button, whose flag is 0.
  EXPECT_EQ(boxType, 0x10u);
  // Nothing was touched.
  EXPECT_EQ(machine.EtcFile("otdr_reflect.ini"), "[port]\nCOM=none.dll\n");
}

TEST_F(EngineExports, WithoutAHostLoggerTheEngineAppendsToItsOwnLog)
{
  machine.Write("Hard Disk/Software/reflect/share/reflect.log", "earlier line\n");
  // The base folder comes with backslashes and no closing separator, yet the log must still end up
  // in share below it.
  dllInit("\\Hard Disk\\Software\\reflect", nullptr, &lenUnit);
  EXPECT_EQ(initOTDR(109, nullptr, 0), 810);
  EXPECT_EQ(boxCalls, 0);
  FreeLibrary(engine);
  engine = nullptr;
  const std::string log = otdrcore_test::ReadHostFile(machine.Program() / "share" / "reflect.log");
  // Searching backwards from position 0 can match just at the start, so 0 means the old line is
  // still first and the log was not truncated.
  EXPECT_EQ(log.rfind("earlier line\n", 0), 0u);
  EXPECT_NE(log.find("catched! 1\n"), std::string::npos);
  EXPECT_NE(log.find("error loading module:"), std::string::npos);
}

TEST_F(EngineExports, WithAHostLoggerNoOwnLogIsMade)
{
  // The engine gets a bare pointer to this logger, so the library is unloaded below while the
  // logger still exists.
  TLogFile host("/Hard Disk/Software/reflect/share/host.log", true, 0);
  dllInit("/Hard Disk/Software/reflect/", &host, &lenUnit);
  EXPECT_EQ(initOTDR(109, "none.dll", 0), 811);
  FreeLibrary(engine);
  engine = nullptr;
  EXPECT_FALSE(std::filesystem::exists(machine.Program() / "share" / "reflect.log"));
  const std::string log = otdrcore_test::ReadHostFile(machine.Program() / "share" / "host.log");
  EXPECT_NE(log.find("error loading module: /Hard Disk/Software/reflect/lib/none.dll"), std::string::npos);
  EXPECT_NE(log.find("catched! 2\n"), std::string::npos);
}

}  // namespace
