// InitOTDR against fake link, measurement and analysis libraries: its modes,
// its result for every failure, the model step and repeated calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FakeControl.h"
#include "TestSupport.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TModuleManager.h"
#include "sor/TLenUnit.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"

using otdrcore_test::EngineMachine;
using otdrcore_test::kProgramFolder;

namespace {

// The engine asks for .dll names, while SetUp installs the libraries as .so files; the loader maps
// one to the other.
const char* const kLinkPath = "/Hard Disk/Software/reflect/lib/fake_link.dll";
const char* const kMeasPath = "/Hard Disk/Software/reflect/lib/fake_meas.dll";
const char* const kAutoPath = "/Hard Disk/Software/reflect/lib/fake_auto.dll";

// Each test adjusts the ini files and the two behaviour structs, hands them over with Apply, and
// then calls Start itself. SetUp does not start the engine, so a test can change what the engine
// finds when it starts.
class InitOTDR : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (const char* name : {"Model.ini", "otdr_reflect.ini", "settings.ini", "lasers.ini", "unit.ini"})
      machine.EtcFixture(name);
    machine.Library(FAKE_LINK, "fake_link.so");
    machine.Library(FAKE_MEAS, "fake_meas.so");
    machine.Library(FAKE_MEAS_NOSERVICE, "fake_meas_noservice.so");
    machine.Library(FAKE_AUTO, "fake_auto.so");
    // The test holds its own reference, so it reaches the instances the engine uses.
    link = LoadLibraryA(kLinkPath);
    meas = LoadLibraryA(kMeasPath);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(meas, nullptr);
    linkControl = reinterpret_cast<FakeLinkControlProc>(GetProcAddress(link, "FakeLinkControl"));
    measControl = reinterpret_cast<FakeMeasControlProc>(GetProcAddress(meas, "FakeMeasControl"));
    const std::string unitText = otdrcore_test::Fixture("unit.ini");
    // std::string::copy writes no terminator. The array starts zeroed and the last byte is never
    // written, so the text stays terminated.
    unitText.copy(measBehaviour.unitText, sizeof measBehaviour.unitText - 1);
    Apply();
    log = std::make_unique<TLogFile>("/Hard Disk/Software/reflect/share/log.txt", true, 0);
  }
  void TearDown() override
  {
    // The engine goes first, while its logger and the libraries still exist. Some tests have
    // already torn it down by then, so EngineTearDown must accept a second call.
    EngineTearDown();
    log.reset();
    FreeLibrary(link);
    FreeLibrary(meas);
  }

  // Changes to the behaviour members reach the fakes only through this call, because each library
  // keeps its own copy.
  void Apply()
  {
    linkControl(&linkBehaviour, nullptr);
    measControl(&measBehaviour, nullptr);
  }
  // The engine receives pointers to the fixture's logger and length unit, so both must live until
  // EngineTearDown.
  void Start() { EngineSetUp(kProgramFolder, log.get(), &lenUnit); }
  FakeLinkReport LinkReport()
  {
    FakeLinkReport r;
    linkControl(nullptr, &r);
    return r;
  }
  FakeMeasReport MeasReport()
  {
    FakeMeasReport r;
    measControl(nullptr, &r);
    return r;
  }
  bool Logged(const std::string& text) { return machine.LogText().find(text) != std::string::npos; }
  TInstrument& Instrument() { return *Engine().Instrument; }

  // Declared first and therefore destroyed last, after the logger whose file lies inside this
  // machine.
  EngineMachine machine;
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
  HMODULE link = nullptr;
  HMODULE meas = nullptr;
  FakeLinkControlProc linkControl = nullptr;
  FakeMeasControlProc measControl = nullptr;
  FakeLinkBehaviour linkBehaviour;
  FakeMeasBehaviour measBehaviour;
};

TEST_F(InitOTDR, SucceedsAndRunsTheModelStep)
{
  Start();
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  EXPECT_EQ(Engine().Connected, 1);
  const FakeLinkReport r = LinkReport();
  // Mode 109 takes just the library name from its text argument; the port is then COM1: with speed
  // 0 and parameter 800.
  EXPECT_STREQ(r.lastName, "COM1:");
  EXPECT_EQ(r.lastSpeed, 0);
  EXPECT_EQ(r.lastParam, 800);
  const FakeMeasReport m = MeasReport();
  EXPECT_EQ(m.initDeviceCalls, 1);
  // The module must receive the very port object that Connect created, not a second one.
  EXPECT_EQ(m.lastPort, r.lastPort);
  // The fake link writes 100 into the identification block, and the engine passes that byte on
  // with service 18.
  EXPECT_EQ(m.lastCodeByte, 100);
  EXPECT_STREQ(m.settingsPath, "/Hard Disk/Software/reflect/etc/settings.ini");
  // Settings path first, then the unit description, identity and the speed test.
  ASSERT_GE(m.serviceCount, 6);
  EXPECT_EQ(m.services[0], 18);
  EXPECT_EQ(m.services[1], 3);
  // The closing calls are counted from the end because the number of calls between is not fixed.
  // With the minimum of 6 calls, this index is 2, just behind the two opening calls.
  EXPECT_EQ(m.services[m.serviceCount - 4], 1);
  EXPECT_EQ(m.services[m.serviceCount - 3], 2);
  EXPECT_EQ(m.services[m.serviceCount - 2], 23);
  EXPECT_EQ(m.services[m.serviceCount - 1], 23);
  // The text joins the answers of services 1 and 2 with the ID and OMSN of the module's
  // description, separated by plus signs.
  EXPECT_TRUE(Logged("DEV_FOUND FAKE-OTDR+0042+SM/1310/1550+A17"));
  // The two service 23 calls supply these numbers: the first word, 0, gives 115200 and the second
  // gives 57600.
  EXPECT_TRUE(Logged("Device Speed  115200:57600"));
  EXPECT_TRUE(Logged("Model = 500"));
  EXPECT_STREQ(Engine().TextBuffer, "FAKE-OTDR+0042+SM/1310/1550+A17");
  // The module's description became unit.ini and the engine's own.
  EXPECT_NE(machine.EtcFile("unit.ini").find("OMSN=A17\r\n"), std::string::npos);
  EXPECT_STREQ(Instrument().Unit->ID.c_str(), "SM/1310/1550");
  EXPECT_EQ(machine.EtcFile("meas.ini").rfind("[MEAS]\r\nModel=500\r\n", 0), 0u);
  TIni model("/Hard Disk/Software/reflect/etc/Model.ini");
  ASSERT_EQ(model.Load(), 0);
  EXPECT_EQ(model.GetInt("ACTUAL", "MODEL", 0), 500);
  // The module was given settings.ini, but after the start the identification block names
  // meas.ini.
  EXPECT_STREQ(Instrument().DevInfo->Text(TDevInfoBlock::SettingsPathAt), "/Hard Disk/Software/reflect/etc/meas.ini");
  EXPECT_STREQ(Instrument().DevInfo->Text(TDevInfoBlock::DspKindAt), "EXE");
}

TEST_F(InitOTDR, ResultCodeForEveryFailure)
{
  // One row sets up a single fault and leaves the rest working. The rows follow the start itself:
  // library, port, identification, module, device, identity texts.
  struct Case {
    const char* name;
    int32_t mode;
    const char* text;
    int32_t connectStatus;
    int32_t devInfoResult;
    int32_t initDeviceError;
    int32_t identityResult;
    const char* modelDll;
    int32_t result;
    const char* logged;
  } cases[] = {
      {"no library name", 109, nullptr, 0, 0, 0, 1, "fake_meas.dll", 810, "catched! 1\n"},
      {"missing library", 109, "missing.dll", 0, 0, 0, 1, "fake_meas.dll", 811, "error loading module:"},
      {"port not open", 109, "fake_link.dll", 3, 0, 0, 1, "fake_meas.dll", 804, "catched! 4, OS error code 5\n"},
      {"no identification", 109, "fake_link.dll", 0, 7, 0, 1, "fake_meas.dll", 812,
       "catched! 5, GetDevInfo error code 7\n"},
      {"module not found", 109, "fake_link.dll", 0, 0, 0, 1, "absent.dll", 870, "InitOTDR !Assign"},
      {"module device error", 109, "fake_link.dll", 0, 0, 5, 1, "fake_meas.dll", 819, "InitOTDR1 error = 5"},
      {"module not bound by device", 109, "fake_link.dll", 0, 0, 24, 1, "fake_meas.dll", 870, "catched! 6\n"},
      {"no identity texts", 109, "fake_link.dll", 0, 0, 0, 0, "fake_meas.dll", 813, "catched! 7\n"},
      {"no module services", 109, "fake_link.dll", 0, 0, 0, 1, "fake_meas_noservice.dll", 813, "catched! 7\n"},
      {"USB library missing", 102, "", 0, 0, 0, 1, "fake_meas.dll", 811, "catched! 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    linkBehaviour.connectStatus = c.connectStatus;
    // The OS error is set for every row but is expected in the log only where the port fails to
    // open.
    linkBehaviour.osError = 5;
    linkBehaviour.devInfoResult = c.devInfoResult;
    // The value decides the result: device error 5 becomes 819, while 24 gives 870, the same code
    // as a module that is not found.
    measBehaviour.initDeviceError = c.initDeviceError;
    measBehaviour.identityResult = c.identityResult;
    Apply();
    std::string model = otdrcore_test::Fixture("Model.ini");
    // Each entry naming the module is redirected. The search resumes one character further on, so
    // replacing the name by itself, as most rows do, cannot loop forever.
    for (size_t at = model.find("fake_meas.dll"); at != std::string::npos; at = model.find("fake_meas.dll", at + 1))
      model.replace(at, 13, c.modelDll);
    machine.EtcText("Model.ini", model);
    Start();
    // The fake's counter runs on through all rows, so only the increase during this call counts.
    const int32_t closesBefore = LinkReport().closeCalls;
    EXPECT_EQ(EngineInitOTDR(c.mode, c.text, 0), c.result);
    EXPECT_TRUE(Logged(c.logged)) << machine.LogText();
    // With 810 and 811 no link library was loaded, so there is no port to close.
    if (c.result != 810 && c.result != 811) {
      EXPECT_GT(LinkReport().closeCalls, closesBefore);  // the port is closed after a failure
    }
    // The next row needs a newly started engine, as nothing of this failure may carry over.
    EngineTearDown();
  }
}

TEST_F(InitOTDR, EveryCallRewritesThePortConfiguration)
{
  Start();
  machine.EtcText("otdr_reflect.ini", "[port]\nCOM=fake_link.dll\n");
  EXPECT_EQ(EngineInitOTDR(109, nullptr, 0), 810);
  // The line ends reveal the rewrite: the test wrote plain newlines, the engine writes CRLF and a
  // blank line after the section. This happens even though the call fails with 810.
  EXPECT_EQ(machine.EtcFile("otdr_reflect.ini"), "[port]\r\nCOM=fake_link.dll\r\n\r\n");
  // Mode 100 leaves the file alone.
  machine.EtcText("otdr_reflect.ini", "[port]\nCOM=fake_link.dll\n");
  EngineInitOTDR(100, nullptr, 0);
  EXPECT_EQ(machine.EtcFile("otdr_reflect.ini"), "[port]\nCOM=fake_link.dll\n");
}

TEST_F(InitOTDR, PortModesWriteTheHardwareSection)
{
  Start();
  // In mode 101 the text is the port name and the number its speed.
  ASSERT_EQ(EngineInitOTDR(101, "COM7:", 19200), 0);
  FakeLinkReport r = LinkReport();
  EXPECT_STREQ(r.lastName, "COM7:");
  EXPECT_EQ(r.lastSpeed, 19200);
  EXPECT_EQ(r.lastParam, 800);
  TIni config("/Hard Disk/Software/reflect/etc/otdr_reflect.ini");
  ASSERT_EQ(config.Load(), 0);
  EXPECT_STREQ(config.GetString("hardware", "port_type", ""), "COM");
  EXPECT_STREQ(config.GetString("hardware", "port_speed", ""), "19200");

  // In mode 103 the same two arguments are the address and the TCP port. The address is stored
  // twice, as tcp_ip and as port_name.
  ASSERT_EQ(EngineInitOTDR(103, "10.0.0.5", 4001), 0);
  r = LinkReport();
  EXPECT_STREQ(r.lastName, "10.0.0.5");
  EXPECT_EQ(r.lastSpeed, 4001);
  // The object holds the values of its last Load, so it must load again to see what the second
  // call wrote.
  ASSERT_EQ(config.Load(), 0);
  EXPECT_STREQ(config.GetString("hardware", "port_type", ""), "TCP");
  EXPECT_STREQ(config.GetString("hardware", "tcp_ip", ""), "10.0.0.5");
  EXPECT_STREQ(config.GetString("hardware", "tcp_port", ""), "4001");
  EXPECT_STREQ(config.GetString("hardware", "port_name", ""), "10.0.0.5");

  // Mode 100 takes the stored port; Qbz has no library.
  machine.EtcFixture("otdr_reflect.ini");
  // The arguments must have no effect here: port and speed come from the fixture file just
  // restored, COM3: and 38400.
  ASSERT_EQ(EngineInitOTDR(100, "ignored", 1), 0);
  r = LinkReport();
  EXPECT_STREQ(r.lastName, "COM3:");
  EXPECT_EQ(r.lastSpeed, 38400);
  EXPECT_EQ(EngineInitOTDR(104, "", 0), 811);
}

TEST_F(InitOTDR, RepeatedCallsKeepOneReferenceAndNoStrayPorts)
{
  Start();
  TModuleManager& modules = *Engine().Modules;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  // This is the module manager's own count. The reference the test took with LoadLibraryA is not
  // part of it.
  EXPECT_EQ(modules.CountOf(Instrument().MeasModule), 1);
  // The module's port holds one more reference to the link library.
  EXPECT_EQ(modules.CountOf(Instrument().LinkLibrary), 2);
  // Three starts made three ports, so the first two must have been deleted.
  EXPECT_EQ(LinkReport().portsAlive, 1);
  EXPECT_EQ(MeasReport().lastPort, LinkReport().lastPort);

  linkBehaviour.connectStatus = 3;
  Apply();
  // Each failed start must delete the failed port before it. If it did not, five attempts would
  // leave six ports instead of two.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 804);
  // The module's port stays alive (closed) beside the last failed one.
  EXPECT_EQ(LinkReport().portsAlive, 2);
  // A failed restart does not clear the flag set by the earlier success.
  EXPECT_EQ(Engine().Connected, 1);

  linkBehaviour.connectStatus = 0;
  Apply();
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  EXPECT_EQ(LinkReport().portsAlive, 1);
  EXPECT_EQ(modules.CountOf(Instrument().LinkLibrary), 2);
  // Four successful starts used the module, yet its DllInit ran once, because the module stayed
  // loaded throughout.
  EXPECT_EQ(MeasReport().dllInitCalls, 1);
  EngineTearDown();
  EXPECT_EQ(LinkReport().portsAlive, 0);
}

TEST_F(InitOTDR, SeparateDeviceWorksOnItsOwnCopies)
{
  Start();
  // Has to come after Start, which provides the instrument, and before the first InitOTDR, which
  // chooses the device.
  Instrument().UseDefaultDevice = false;
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  EXPECT_EQ(Instrument().Device, 77);
  char prefix[32];
  // The prefix is the device handle printed as a pointer. With glibc, 77 becomes 0x4d, giving
  // names such as 0x4d_lasers.ini. Using the same format here keeps the test free of that
  // spelling.
  std::snprintf(prefix, sizeof prefix, "%p_", reinterpret_cast<void*>(intptr_t{77}));
  EXPECT_TRUE(std::filesystem::exists(machine.Etc(std::string(prefix) + "lasers.ini")));
  EXPECT_NE(machine.EtcFile(std::string(prefix) + "unit.ini").find("OMSN=A17"), std::string::npos);
  // The shared unit.ini must stay byte for byte as it was; the module's description went to the
  // prefixed copy.
  EXPECT_EQ(machine.EtcFile("unit.ini"), otdrcore_test::Fixture("unit.ini"));
  // A new binding first deletes the device of the old one.
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  // Two starts give one deletion, because the second device is still in use until the teardown
  // below.
  EXPECT_EQ(MeasReport().deleteDeviceCalls, 1);
  EngineTearDown();
  EXPECT_EQ(MeasReport().deleteDeviceCalls, 2);
  EXPECT_FALSE(std::filesystem::exists(machine.Etc(std::string(prefix) + "lasers.ini")));
  EXPECT_FALSE(std::filesystem::exists(machine.Etc(std::string(prefix) + "unit.ini")));
}

TEST_F(InitOTDR, ModuleModelNumberReplacesTheDevicesOne)
{
  std::string unitText = otdrcore_test::Fixture("unit.ini");
  unitText.replace(unitText.find("MN=500"), 6, "MN=520");
  // Clears the whole buffer first, since copy adds no terminator and a shorter text would
  // otherwise keep the tail of the old one.
  std::fill(std::begin(measBehaviour.unitText), std::end(measBehaviour.unitText), '\0');
  unitText.copy(measBehaviour.unitText, sizeof measBehaviour.unitText - 1);
  Apply();
  Start();
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  EXPECT_EQ(MeasReport().service29Calls, 1);
  // The link library still reports 500, so 520 can only come from the module's description.
  EXPECT_EQ(Instrument().ModelCode, 520);
  // The kind follows the final model number: the start with model 500 gives EXE.
  EXPECT_STREQ(Instrument().DevInfo->Text(TDevInfoBlock::DspKindAt), "BIT");
  TIni model("/Hard Disk/Software/reflect/etc/Model.ini");
  ASSERT_EQ(model.Load(), 0);
  EXPECT_EQ(model.GetInt("ACTUAL", "MODEL", 0), 520);
}

TEST_F(InitOTDR, UnknownModelUsesSection665)
{
  linkBehaviour.modelNumber = 777;
  Apply();
  std::string unitText = otdrcore_test::Fixture("unit.ini");
  // With MN left empty the module offers no number, so the device's 777 stands. Otherwise the
  // module's 500 would replace it and the fallback would not be reached.
  unitText.replace(unitText.find("MN=500"), 6, "MN=");
  std::fill(std::begin(measBehaviour.unitText), std::end(measBehaviour.unitText), '\0');
  unitText.copy(measBehaviour.unitText, sizeof measBehaviour.unitText - 1);
  Apply();
  Start();
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  // The fallback number itself becomes the model code and is stored in Model.ini; 777 is not kept.
  EXPECT_EQ(Instrument().ModelCode, 665);
  EXPECT_EQ(Instrument().ModelClass, 600);
  TIni model("/Hard Disk/Software/reflect/etc/Model.ini");
  ASSERT_EQ(model.Load(), 0);
  EXPECT_EQ(model.GetInt("ACTUAL", "MODEL", 0), 665);
}

TEST_F(InitOTDR, UnitPatchWinsOverTheModule)
{
  // The sections are matched by the unit's OMSN, A17. The second one names the 1550 laser, which
  // is entry 1 because the unit lists 1310 first.
  machine.EtcText("unit_patch.ini", "[Unit_A17]\nkPW=90\n\n[SM1550_A17]\nTmax=15000\n");
  Start();
  ASSERT_EQ(EngineInitOTDR(109, "fake_link.dll", 0), 0);
  EXPECT_DOUBLE_EQ(Instrument().Unit->kPW, 90.0);
  EXPECT_EQ(Instrument().Unit->Lasers[1].Tmax, 15000);
  // The patched value is also written to the file, so the file and the engine's own description
  // agree.
  EXPECT_NE(machine.EtcFile("unit.ini").find("kPW=90\r\n"), std::string::npos);
}

TEST_F(InitOTDR, AnalysisCallsAreGuarded)
{
  Start();
  TModuleManager& modules = *Engine().Modules;
  // Loading the same path again gives the instance the engine already uses, so the control call
  // below changes how the engine's module answers.
  HMODULE autoModule = LoadLibraryA(kAutoPath);
  ASSERT_NE(autoModule, nullptr);
  auto control = reinterpret_cast<FakeAnalysisControlProc>(GetProcAddress(autoModule, "FakeAnalysisControl"));
  // 7 is the fake's own answer, so Start alone has already bound the module named in the ini file.
  EXPECT_EQ(modules.RunAnalysis(0, nullptr), 7);
  control(1, nullptr);
  // The exception must not leave RunAnalysis: it is logged and turned into 881.
  EXPECT_EQ(modules.RunAnalysis(0, nullptr), 881);
  EXPECT_TRUE(Logged("error doing auto."));
  // A failed rebinding leaves no service behind.
  EXPECT_FALSE(modules.BindAnalysisModule("/Hard Disk/Software/reflect/lib/none.dll"));
  // With no service bound the call is skipped and gives 0, not the 7 or 881 of the module bound
  // before.
  EXPECT_EQ(modules.RunAnalysis(0, nullptr), 0);
  FreeLibrary(autoModule);
}

TEST_F(InitOTDR, SetUpWithoutAnalysisModule)
{
  // The file has no entry for an analysis module. Set-up logs the failed load but still completes,
  // so analysis is optional for starting the engine.
  machine.EtcText("otdr_reflect.ini", "[port]\nCOM=fake_link.dll\n");
  Start();
  EXPECT_TRUE(Engine().Initialised);
  EXPECT_TRUE(Logged("error loading module:"));
  EXPECT_EQ(Engine().Modules->RunAnalysis(0, nullptr), 0);
  EXPECT_STREQ(Engine().EtcFolder.c_str(), "/Hard Disk/Software/reflect/etc/");
  EXPECT_STREQ(Engine().LibFolder.c_str(), "/Hard Disk/Software/reflect/lib/");
  EXPECT_STREQ(Engine().ShareFolder.c_str(), "/Hard Disk/Software/reflect/share/");
}

TEST(EngineFolders, BaseFolderIsNormalised)
{
  // Backslashes become slashes and one closing slash is added, so folder names can be appended
  // directly. A path that already ends in a slash gets no second one.
  EXPECT_STREQ(NormaliseBaseFolder("\\Hard Disk\\x").c_str(), "/Hard Disk/x/");
  EXPECT_STREQ(NormaliseBaseFolder("/a/").c_str(), "/a/");
  // An empty base stays empty: adding the slash here would turn it into the root folder. Null is
  // treated the same way.
  EXPECT_STREQ(NormaliseBaseFolder("").c_str(), "");
  EXPECT_STREQ(NormaliseBaseFolder(nullptr).c_str(), "");
}

}  // namespace
