// The main window in the test process over the simulated instrument behind
// "COM3" and the simulated measurement module: a program folder with the
// link library and the module, the main window started without connecting.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "Sd_child/TfrmChild.h"
#include "Sd_main/TfrmMain.h"
#include "Sd_otdr/TfrmConnection.h"
#include "SerialInstrument.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TModuleDll.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "standin/path.h"
#include "vcl/TApplication.h"
#include "vcl/TThread.h"
#include "win/TempMachine.h"
#include "win/objbase.h"
#include "win/registry.h"
#include "win/serial.h"
#include "win/user.h"

extern const char STAGED_DESKTOP_HIVE[];

constexpr char kUnit[] =
    "[Unit]\r\nID=SM/13/15\r\nOMSN=A1234\r\nTL=2\r\nkPW=10\r\n[SM13]\r\nNW=1310\r\n[SM15]\r\nNW=1550\r\n"
    "[PhD]\r\nALV=-30\r\nTW=2\r\nW0=1310\r\nK0=0.5\r\nW1=1550\r\nK1=-0.3\r\n[module]\r\npower=-50\r\npower_pace=5\r\n";

// Serves the measurement threads' synchronised calls and the messages
// until the condition holds; false when it did not within the time. The
// condition is asked after each message: on a machine whose windows are
// slower than the measurement the queue never empties while it runs.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    MSG pending;
    if (PeekMessageW(&pending, nullptr, 0, 0, PM_NOREMOVE))
      vcl::Application->HandleMessage();
    else
      vcl::CheckSynchronize(10);
  }
  return true;
}

class MainMeasure : public ::testing::Test {
protected:
  void SetUp() override { StartProgram(""); }
  void TearDown() override
  {
    if (main != nullptr) {
      for (int i = main->MDIChildCount() - 1; i >= 0; --i)
        if (auto* child = dynamic_cast<TfrmChild*>(main->MDIChildren(i)))
          child->SetModified(false);
      main->Close();
      vcl::Application->ProcessMessages();
      delete main;
    }
    instrument.reset();
    CoFreeUnusedLibraries();
    win::SetRegistryHive({});
    win::SetProgramFolder(previousProgram_);
  }

  // The program folder with the link library, the simulated module and its
  // switches, and the main window started without connecting.
  void StartProgram(const std::string& moduleSwitches)
  {
    previousProgram_ = win::ProgramFolder();
    for (const char* sub : {"etc_gui", "etc", "lib", "lib_gui", "share"})
      std::filesystem::create_directories(program_ / sub);
    win::SetProgramFolder(program_);
    std::filesystem::copy_file(std::filesystem::path(LINK_DIR) / "link_serial.so", program_ / "lib/link_serial.so");
    std::filesystem::copy_file(std::filesystem::path(SIM_DIR) / "fdll_sim.so", program_ / "lib/fdll_sim.so");
    Switches(moduleSwitches);
    Write("etc/Model.ini",
          "[ACTUAL]\r\nMODEL=720\r\n[720]\r\nFDLL=fdll_sim.dll\r\nFILE=param.ini\r\n"
          "FINILAS=laser.ini\r\nFMEAS=meas.ini\r\nFAUMEAS=faumeas.ini\r\nFDSP=dsp.bin\r\nFTYP=R7\r\n");
    Write("etc/otdr_reflect.ini",
          "[hardware]\r\nport_type=COM\r\nport_name=COM3\r\nport_speed=115200\r\n[port]\r\nCOM=link_serial.dll\r\n");
    Write("etc_gui/ref_user.ini",
          "[preferences]\nCheckDevice=0\nDoBeep=0\n[DontShowMeThisDialogAgain]\nRegisterAssociations=7\n");
    if (!reflectIni_.empty())
      Write("etc_gui/reflect.ini", reflectIni_);
    instrument = std::make_unique<SerialInstrument>(line);
    main = new TfrmMain(vcl::Application);
    main->RunConnectionWindow = [this](TfrmConnection&) {
      ++connectionWindows;
      TOTDR* otdr = main->Instrument();
      WaitUntil([otdr] { return otdr->GetConnectionStatus() != 0; }, 30000);
      return otdr->GetConnectionStatus() == 1 ? vcl::mrOk : vcl::mrCancel;
    };
    main->Show();
    main->FileOpenTimer->SetEnabled(false);
    vcl::Application->ProcessMessages();
    main->FileOpenTimer->SetEnabled(false);
  }
  void Switches(const std::string& lines) { Write("lib/fdll_sim.ini", unit + lines); }
  // The automatic choice of settings on a short measurement: the analysis
  // module loaded, the probe settings written, connected, "Auto" checked.
  void ConnectInAutoMode(const std::filesystem::path& analysisModule)
  {
    std::filesystem::copy_file(analysisModule, program_ / "lib/auto.so");
    ASSERT_TRUE(::Modules->Loader()->LoadAuto(u"auto.dll"));
    Write("etc/faumeas.ini", "[MEAS]\r\nLmax=20\r\nPulse=300\r\n[MEAS1]\r\nLmax=80\r\nPulse=1000\r\n");
    Switches("steps=3\r\nstep_ms=20\r\n");
    ASSERT_TRUE(main->ConnectDevice());
    main->FindAction("actMeasPrmAuto")->Execute();
    ASSERT_TRUE(main->FindAction("actMeasPrmAuto")->Checked());
  }
  // The registry of an installed desktop (the XML DOM and the spreadsheet
  // program registered), or an empty one.
  void Registry(bool installed)
  {
    if (!installed) {
      win::SetRegistryHive(machine.Root() / "empty.hive");
      return;
    }
    std::filesystem::copy_file(STAGED_DESKTOP_HIVE, machine.Root() / "desktop.hive",
                               std::filesystem::copy_options::overwrite_existing);
    win::SetRegistryHive(machine.Root() / "desktop.hive");
  }
  void Write(const std::string& relative, const std::string& bytes)
  {
    std::ofstream(program_ / relative, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative)
  {
    std::ifstream in(program_ / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Execute(const char* action) { main->FindAction(action)->Execute(); }
  bool Idle()
  {
    return WaitUntil([this] { return !main->IsMeasuring() && !main->MeasurementRunning(); });
  }
  TfrmChild* Window(int i) { return dynamic_cast<TfrmChild*>(main->MDIChildren(i)); }
  std::vector<std::string> TraceNames(TfrmChild* window)
  {
    std::vector<std::string> names;
    for (int i = 0; i < window->RefList()->Count(); ++i)
      names.push_back(window->RefList()->Items(i)->FileName.ToUtf8());
    return names;
  }

  win::testing::TempMachine machine{win::MachineKind::Desktop, "mainmeasure"};
  std::filesystem::path program_ = machine.Root() / "C" / "Lumivex";
  win::serial::PseudoTerminal line{u"COM3"};
  std::unique_ptr<SerialInstrument> instrument;
  TfrmMain* main = nullptr;
  // The simulated unit's description.
  std::string unit = kUnit;
  int connectionWindows = 0;
  // etc_gui/reflect.ini of the start, when set.
  std::string reflectIni_;

private:
  std::filesystem::path previousProgram_;
};
