// The engine in this process, connected as the instrument connects it: the
// local link library, the measurement module and the analysis from the
// instrument's lib folder, the simulated hardware "OTD1:" on a link of the
// fibre model, and time on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "otdr/device/OtdrDevice.h"
#include "otdr/device/OtdrDriver.h"
#include "otdrcore/MeasControl.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "otdrcore/TMeasParamLists.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "standin/clock.h"
#include "utility/TLogFile.h"
#include "win/device.h"

namespace service_test {

inline const char kSimulatedModel[] =
    "[ACTUAL]\nMODEL=720\n\n"
    "[720]\nFDLL=measctl.dll\nFDSP=\nFTYP=\nFILE=settings.ini\nFINILAS=lasers.ini\n"
    "FDEFINILAS=presets.ini\nFMEAS=meas.ini\nFAUTOINI=auto.ini\nCLASS=700\n";

// A link of the fibre model's link library.
inline std::filesystem::path LinkLibrary(const std::string& name)
{
  return std::filesystem::path(LINK_LIBRARY_DIR) / name;
}

class SimulatedEngine : public ::testing::Test {
protected:
  SimulatedEngine() { win::SetClock(clock); }
  ~SimulatedEngine() override
  {
    EngineTearDown();
    log.reset();
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
  }

  // linkText: a link description; empty for the simulator's own link.
  void Connect(const std::string& linkText = "")
  {
    machine.EtcText("Model.ini", kSimulatedModel);
    machine.EtcText("otdr_reflect.ini", "[modules]\nauto=autoanalysis.dll\n\n[port]\nCOM=link_local.dll\n");
    machine.EtcFixture("sim_settings.ini", "settings.ini");
    for (const char* name : {"measctl.so", "link_local.so", "autoanalysis.so"})
      machine.Library(std::filesystem::path(INSTRUMENT_LIB_DIR) / name, name);
    OtdrPersonality p = DefaultOtdrPersonality();
    if (!linkText.empty())
      p.linkText = linkText;
    sim = std::make_shared<OtdrDevice>(p);
    win::UnregisterStreamDriver(u"OTD1:");
    RegisterOtdrDevice(sim);
    log = std::make_unique<TLogFile>("/Hard Disk/Software/reflect/share/log.txt", true, 0);
    EngineSetUp(otdrcore_test::kProgramFolder, log.get(), &lenUnit);
    ASSERT_EQ(EngineInitOTDR(109, "link_local.dll", 0), 0) << machine.LogText();
  }

  TInstrument& Instrument() { return *Engine().Instrument; }
  std::string Param(int32_t p) { return Engine().Services->GetParamText(p).Text; }

  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  otdrcore_test::EngineMachine machine;
  std::shared_ptr<OtdrDevice> sim;
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
};

}  // namespace service_test
