// The engine's InitOTDR in a temporary program folder with the real link
// library and this module, against the simulated hardware.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "otdr/device/OtdrDriver.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/TInstrument.h"
#include "sor/TLenUnit.h"
#include "standin/clock.h"
#include "utility/TIni.h"
#include "utility/TLogFile.h"
#include "win/TempMachine.h"
#include "win/device.h"

namespace {

// Runs one whole initialisation against a throwaway instrument. The fixture first lays out a
// program folder with ini files and copies of both shared libraries, then registers a simulated
// device and opens a log there. The test hands that folder and log to the engine, initialises it,
// and judges the result from the engine's state, the files left in etc and the log text. The
// folders, libraries and device must all be in place before the engine starts, and the engine must
// be torn down before the log it uses is destroyed.
std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ACTUAL/MODEL selects the section named 720, whose FDLL is a .dll name although the file copied
// into lib is measctl.so.
const char kModelIni[] =
    "[ACTUAL]\nMODEL=720\n\n"
    "[720]\nFDLL=measctl.dll\nFDSP=\nFTYP=\nFILE=settings.ini\nFINILAS=lasers.ini\n"
    "FDEFINILAS=presets.ini\nFMEAS=meas.ini\nFAUTOINI=auto.ini\nCLASS=700\n";

class InitOtdrEndToEnd : public ::testing::Test {
protected:
  InitOtdrEndToEnd()
  {
    win::SetClock(clock);
    const std::filesystem::path program = machine.Root() / "Hard Disk" / "Software" / "reflect";
    for (const char* folder : {"etc", "lib", "share"})
      std::filesystem::create_directories(program / folder);
    machine.Write("Hard Disk/Software/reflect/etc/Model.ini", kModelIni);
    machine.Write("Hard Disk/Software/reflect/etc/otdr_reflect.ini", "[port]\nCOM=link_local.dll\n");
    for (const char* name : {"measctl.so", "link_local.so"})
      std::filesystem::copy_file(std::filesystem::path(MEASCTL_DIR) / name, program / "lib" / name);
    RegisterOtdrDevice(sim);
    // Created in the body, not as a member initialiser, because the share folder has to exist
    // first.
    log = std::make_unique<TLogFile>("/Hard Disk/Software/reflect/share/log.txt", true, 0);
  }
  ~InitOtdrEndToEnd() override
  {
    // The engine holds raw pointers to the log and the length unit, so it goes first, while both
    // are alive.
    EngineTearDown();
    log.reset();
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
  }
  std::string Etc(const char* name) const
  {
    return ReadFile(machine.Root() / "Hard Disk" / "Software" / "reflect" / "etc" / name);
  }
  std::string Log() const
  {
    return ReadFile(machine.Root() / "Hard Disk" / "Software" / "reflect" / "share" / "log.txt");
  }

  std::shared_ptr<win::ManualClock> clock = std::make_shared<win::ManualClock>();
  win::testing::TempMachine machine{win::MachineKind::Instrument, "measctl-e2e"};
  std::shared_ptr<OtdrDevice> sim = std::make_shared<OtdrDevice>(DefaultOtdrPersonality());
  std::unique_ptr<TLogFile> log;
  TLenUnit lenUnit;
};

TEST_F(InitOtdrEndToEnd, IdentifiesReadsTheUnitAndWritesTheFiles)
{
  EngineSetUp("\\Hard Disk\\Software\\reflect", log.get(), &lenUnit);
  // Fatal on failure, with the log as the message, because the next checks dereference the
  // instrument.
  ASSERT_EQ(EngineInitOTDR(109, "link_local.dll", 0), 0) << Log();
  EXPECT_EQ(Engine().Connected, 1);
  TInstrument& in = *Engine().Instrument;
  ASSERT_NE(in.Unit, nullptr);
  EXPECT_STREQ(in.Unit->ID.c_str(), "SM-1.55");
  EXPECT_EQ(in.DevInfo->ModelNumber(), 720);
  EXPECT_NE(Etc("unit.ini").find("ID=SM-1.55"), std::string::npos) << Etc("unit.ini");
  TIni model("/Hard Disk/Software/reflect/etc/Model.ini");
  ASSERT_EQ(model.Load(), 0);
  // The seeded file already held 720, so this checks that the value survives initialisation; a
  // lost key would read as the default 0.
  EXPECT_EQ(model.GetInt("ACTUAL", "MODEL", 0), 720);
  const std::string text = Log();
  EXPECT_NE(text.find("DEV_FOUND OR-720+042+SM-1.55+0042"), std::string::npos) << text;
  EXPECT_NE(text.find("Connect"), std::string::npos) << text;
  EXPECT_NE(text.find("EndInit"), std::string::npos) << text;
  EXPECT_NE(text.find("Device Speed"), std::string::npos) << text;
}

}  // namespace
