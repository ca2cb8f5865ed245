// A desktop machine with the program folder of the instrument link: the
// link libraries, the simulated measurement module and its description,
// Model.ini and otdr_reflect.ini; the process-wide string table and module
// manager; and the simulated instrument behind a pseudo-terminal "COM3".
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "SerialInstrument.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModules.h"
#include "Vcl_util/TOTDR.h"
#include "Vcl_util/TStringResource.h"
#include "standin/path.h"
#include "utility/TLogFile.h"
#include "vcl/AnsiString.h"
#include "win/TempMachine.h"
#include "win/serial.h"

// The simulated module's description: the unit with two lasers and two
// photodiode wavelengths, and no switch set.
inline const char kModuleDescription[] =
    "[Unit]\r\nID=SM/13/15\r\nOMSN=A1234\r\nTL=2\r\nkPW=10\r\noPW=3\r\n"
    "[SM13]\r\nNW=1310\r\n[SM15]\r\nNW=1550\r\n"
    "[PhD]\r\nALV=-30\r\nTW=2\r\nW0=1310\r\nK0=0.5\r\nW1=1550\r\nK1=-0.3\r\n"
    "[module]\r\npower=-50\r\npower_pace=5\r\n";

inline std::string ModelSection(int model)
{
  return "[" + std::to_string(model) +
         "]\r\nFDLL=fdll_sim.dll\r\nFILE=param.ini\r\nFINILAS=laser.ini\r\nFMEAS=meas.ini\r\n"
         "FAUMEAS=auto.ini\r\nFDSP=dsp.bin\r\nFTYP=R7\r\nCLASS=700\r\n";
}

// Until the connection thread has published its outcome.
inline int WaitForOutcome(TOTDR& otdr, int timeoutMs = 20000)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (otdr.GetConnectionStatus() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return otdr.GetConnectionStatus();
}

// The program folder and the process-wide objects, on the machine in use.
class LinkProgram {
public:
  explicit LinkProgram(const std::filesystem::path& program) : program_(program)
  {
    for (const char* sub : {"etc_gui", "etc", "lib", "lib_gui", "share"})
      std::filesystem::create_directories(program_ / sub);
    previousProgram_ = win::ProgramFolder();
    win::SetProgramFolder(program_);
    for (const char* lib : {"link_serial.so", "link_bt.so"})
      std::filesystem::copy_file(std::filesystem::path(LINK_DIR) / lib, program_ / "lib" / lib);
    for (const char* lib : {"fdll_sim.so", "fdll_bare.so", "link_slow.so"})
      std::filesystem::copy_file(std::filesystem::path(SIM_DIR) / lib, program_ / "lib" / lib);
    Write("lib/fdll_sim.ini", kModuleDescription);
    Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n" + ModelSection(500) + ModelSection(720) + ModelSection(730));
    SetPort("COM", "COM3", 115200);
    strings = std::make_unique<TStringResource>();
    for (const TBuiltinStrings& table : BuiltinStringTables)
      strings->AddArray(table.Pairs, table.Count);
    StringResource = strings.get();
    log = std::make_unique<TLogFile>((Folder() + "share\\reflect.log").c_str(), true, 0);
    LogFile = log.get();
    modules = std::make_unique<TModules>(ProgramFolderPath());
    Modules = modules.get();
  }
  ~LinkProgram()
  {
    Modules = nullptr;
    modules.reset();
    LogFile = nullptr;
    log.reset();
    StringResource = nullptr;
    strings.reset();
    win::SetProgramFolder(previousProgram_);
  }

  static TString Folder() { return TString(vcl::AnsiString(ProgramFolderPath()).c_str()); }
  void Write(const std::string& relative, const std::string& bytes) const
  {
    std::ofstream(program_ / relative, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const
  {
    std::ifstream in(program_ / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void SetPort(const std::string& type, const std::string& name, int speed, const std::string& library = "")
  {
    Write("etc/otdr_reflect.ini", "[hardware]\r\nport_type=" + type + "\r\nport_name=" + name +
                                      "\r\nport_speed=" + std::to_string(speed) +
                                      "\r\n[port]\r\nCOM=" + (library.empty() ? "link_serial.dll" : library) +
                                      "\r\nBT=link_bt.dll\r\nSLOW=link_slow.dll\r\n");
  }
  // The switches of the simulated module's description.
  void SetModuleSwitches(const std::string& lines)
  {
    Write("lib/fdll_sim.ini", std::string(kModuleDescription) + lines);
  }
  std::filesystem::path program_;
  std::unique_ptr<TStringResource> strings;
  std::unique_ptr<TLogFile> log;
  std::unique_ptr<TModules> modules;

private:
  std::filesystem::path previousProgram_;
};

class LinkWorld : public ::testing::Test {
protected:
  win::testing::TempMachine machine{win::MachineKind::Desktop, "otdrlink"};
  LinkProgram program{machine.Root() / "C" / "Lumivex"};
};

// The world with the simulated instrument on the other end of "COM3".
class SerialLinkWorld : public LinkWorld {
protected:
  void StartInstrument(const OtdrPersonality& p = DefaultOtdrPersonality())
  {
    instrument = std::make_unique<SerialInstrument>(line, p);
    ASSERT_TRUE(instrument->Ready());
  }
  void TearDown() override { instrument.reset(); }

  win::serial::PseudoTerminal line{u"COM3"};
  std::unique_ptr<SerialInstrument> instrument;
};
