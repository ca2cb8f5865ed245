// The instrument link over Bluetooth: link_bt on the desktop side, the
// instrument's bridge otdrnetd, link_local and the simulated "OTD1:".
#include <gtest/gtest.h>

#include "BridgeWorld.h"
#include "InstrumentLinkHost.h"
#include "LinkWorld.h"

namespace {

TEST(BluetoothConnection, IdentifiesTheInstrumentThroughTheBridgeAndPollsPower)
{
  BridgeWorld world;
  world.StartBridge();
  ASSERT_TRUE(world.WaitForService());
  LinkProgram program(world.machine.Root() / "Lumivex");
  program.SetPort("BT", std::string("OTDR 1234 ") + BridgeWorld::kAddress, 0);
  program.Write("etc/Model.ini", "[ACTUAL]\r\nMODEL=500\r\n" + ModelSection(720));

  InstrumentLinkHost host(program.Folder());
  TOTDR& otdr = host.BeginConnect();
  ASSERT_EQ(WaitForOutcome(otdr), 1) << vcl::AnsiString(otdr.StateText).c_str();
  EXPECT_EQ(otdr.Record->ModelNumber, DefaultOtdrPersonality().model);
  EXPECT_EQ(world.device->LinkHandshakes(), 1);
  EXPECT_NE(program.Read("etc/Model.ini").find("MODEL=720"), std::string::npos);
  EXPECT_NE(program.Read("etc/unit.ini").find("OMSN=A1234"), std::string::npos);
  host.EndConnect(vcl::mrOk);
  EXPECT_EQ(program.Read("etc/meas.ini").rfind("[MEAS]\r\nModel=720\r\n", 0), 0u);
  ASSERT_NE(host.Power, nullptr);
  int value = 0;
  int mode = 1;
  ASSERT_NE(otdr.CallService(15, &value, &mode), 0);
  EXPECT_EQ(value, -50000);
  host.StopPowerPolling();
  // Closing the port hands it back: the bridge serves the next peer.
  otdr.ReleasePort();
  host.Instrument.reset();
  world.StopBridge();
}

}  // namespace
