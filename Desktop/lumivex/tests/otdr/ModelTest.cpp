// The instrument's model description file and the calls that answer for
// missing entry points.
#include <gtest/gtest.h>

#include <string>

#include "InstrumentLinkHost.h"
#include "LinkWorld.h"

namespace {

class ModelFile : public LinkWorld {};

// The constructor reads etc/Model.ini, so each case writes the file before it creates the
// instrument. Without an FDLL entry the module path is just the lib folder.
TEST_F(ModelFile, SectionAndPathsByTheActualModel)
{
  const std::string folder = program.Folder().c_str();
  struct Case {
    const char* name;
    std::string model;
    int number;
    std::string module;
    const char* type;
  } cases[] = {
      {"no [ACTUAL]", ModelSection(500), 500, folder + "lib\\fdll_sim.dll", "R7"},
      {"MODEL=0", "[ACTUAL]\r\nMODEL=0\r\n" + ModelSection(500), 500, folder + "lib\\fdll_sim.dll", "R7"},
      {"MODEL=720", "[ACTUAL]\r\nMODEL=720\r\n" + ModelSection(500) + ModelSection(720), 720,
       folder + "lib\\fdll_sim.dll", "R7"},
      {"no FDLL", "[ACTUAL]\r\nMODEL=510\r\n[510]\r\nFTYP=R7XYZ\r\n", 510, folder + "lib\\", "R7X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program.Write("etc/Model.ini", c.model);
    TOTDR otdr(program.Folder(), nullptr);
    EXPECT_EQ(otdr.Model, c.number);
    EXPECT_EQ(std::string(otdr.ModuleFile.c_str()), c.module);
    // Stands in for the number a connected device would report. ApplyDeviceModel then fills the
    // type from the model's section, cutting "R7XYZ" to "R7X".
    otdr.Record->ModelNumber = static_cast<uint16_t>(c.number);
    ASSERT_TRUE(otdr.ApplyDeviceModel());
    EXPECT_STREQ(otdr.Record->Type, c.type);  // at most three characters
  }
  // Without a module file nothing binds: error 24, the plain hardware text.
  TOTDR otdr(program.Folder(), nullptr);
  // The last case's file is still in place, so the module path names a folder and there is nothing
  // to load.
  EXPECT_EQ(otdr.InitDevice(), 0);
  EXPECT_EQ(otdr.Error, TOTDR::ErrorNoModule);
  otdr.SetStateText(6, false);
  EXPECT_EQ(std::string(vcl::AnsiString(otdr.StateText).c_str()), "Can't initialize hardware.");
  EXPECT_THROW(otdr.SetStateText(3, true), vcl::Exception);
}

// Both reading and writing a missing file return 0 and must leave the model at 720.
TEST_F(ModelFile, UnreadableModelFileLeavesThePaths)
{
  program.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=720\r\n" + ModelSection(720));
  TOTDR otdr(program.Folder(), nullptr);
  const TString before = otdr.MeasParamFile;
  EXPECT_EQ(otdr.ReadModel(program.Folder() + "etc\\none.ini", true), 0);
  EXPECT_EQ(otdr.Model, 720);
  EXPECT_STREQ(otdr.MeasParamFile.c_str(), before.c_str());
  // A file that is gone is not written again.
  EXPECT_EQ(otdr.WriteActualModel(program.Folder() + "etc\\none.ini", 730), 0);
  EXPECT_EQ(otdr.Model, 720);
}

// The refusals differ by call: Connect gives 4, the device query and the measuring step give 24,
// and the others give 0 or a null pointer. Callers cannot test for one common value.
TEST_F(ModelFile, MissingEntryPointsAreAnsweredByTheInstrument)
{
  TOTDR none(program.Folder(), nullptr);
  int state = 0;
  EXPECT_EQ(none.Connect("COM3", 115200, 800), 4);
  EXPECT_EQ(none.GetDevInfo(), 24);
  EXPECT_EQ(none.MeasStep(state), 24);
  EXPECT_EQ(none.SetCooling(1), 0);
  EXPECT_EQ(none.CallService(15, nullptr, nullptr), 0);
  EXPECT_EQ(none.GetModuleUnit(), nullptr);
  EXPECT_EQ(none.PrepareMeasure(), 0);
}

class BareModule : public SerialLinkWorld {};

TEST_F(BareModule, ConnectsWithAModuleThatHasOnlyItsServices)
{
  // The file names 500 as the actual model but describes only 720, so the paths have to follow the
  // model found while connecting.
  program.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n[720]\r\nFDLL=fdll_bare.dll\r\nFMEAS=meas.ini\r\n");
  StartInstrument();
  InstrumentLinkHost host(program.Folder());
  TOTDR& otdr = host.BeginConnect();
  ASSERT_EQ(WaitForOutcome(otdr), 1) << vcl::AnsiString(otdr.StateText).c_str();
  EXPECT_EQ(otdr._InitDevice, nullptr);
  EXPECT_EQ(otdr._MeasStep, nullptr);
  int state = 0;
  EXPECT_EQ(otdr.MeasStep(state), 24);
  EXPECT_EQ(otdr.SetCooling(1), 0);
  EXPECT_EQ(otdr.PrepareMeasure(), 0);  // no _InitMeasure: every measurement refused
  host.EndConnect(vcl::mrOk);
  // A result of 0 from rfind with position 0 means the file begins with this text.
  EXPECT_EQ(program.Read("etc/meas.ini").rfind("[MEAS]\r\nModel=720\r\n", 0), 0u);
}

}  // namespace
