// The desktop identifies the simulated instrument over Bluetooth: link_bt,
// the instrument's bridge, link_local and "OTD1:".
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BridgeWorld.h"
#include "DesktopLinkLibrary.h"
#include "ZRVDevInfo.h"

namespace {

// Low byte first: the bytes F4 01 give 244 + 256 = 500.
uint16_t Field16(const std::vector<uint8_t>& r, size_t at) { return static_cast<uint16_t>(r[at] + 256 * r[at + 1]); }

TEST(LinkBtBridge, IdentifiesTheSimulatedInstrumentThroughTheBridge)
{
  BridgeWorld world;
  world.StartBridge();
  // The port connects by service class and not by a channel number, so the bridge's service has to
  // be there before Connect.
  ASSERT_TRUE(world.WaitForService());

  DesktopLinkLibrary lib(u"link_bt.dll", LINK_BT_DIR);
  ASSERT_TRUE(lib.Loaded());
  lib.dllInit(nullptr);
  int status = -1;
  // The library passes on the text from the first parenthesis, so the display name in front of the
  // address does no harm.
  std::string name = std::string("OTDR 1234 ") + BridgeWorld::kAddress;
  auto port = lib.Connect(name.c_str(), 0, 800, status);
  ASSERT_TRUE(port);
  ASSERT_EQ(status, 0) << port->ErrorText;
  // A new port shows 460800; 230400 appears only after the peer's handshake answer.
  EXPECT_EQ(port->GetSpeed(), 230400);
  // The handshake went through the bridge to "OTD1:", which answered it.
  EXPECT_EQ(world.device->LinkHandshakes(), 1);

  // The filler shows up fields the exchange did not write: an untouched 16-bit field would read
  // 0xEEEE, or 61166.
  std::vector<uint8_t> record(zrvdevinfo::kSize, 0xEE);
  const OtdrPersonality p = DefaultOtdrPersonality();
  ASSERT_EQ(lib.getDevInfo(port.get(), record.data()), 0);
  EXPECT_EQ(record[zrvdevinfo::kTypeByte], p.typeByte);
  EXPECT_EQ(record[zrvdevinfo::kCodeByte], p.codeByte);
  EXPECT_EQ(Field16(record, zrvdevinfo::kModelNumber), p.model);
  EXPECT_EQ(Field16(record, zrvdevinfo::kSecondWord), p.serialWord);
  EXPECT_EQ(Field16(record, zrvdevinfo::kFourthWord), p.fourthWord);
  double version = 0;
  std::memcpy(&version, record.data() + zrvdevinfo::kVersion, sizeof version);
  EXPECT_DOUBLE_EQ(version, p.clock);
  // Served: remote-API connections are refused meanwhile.
  EXPECT_EQ(MachineValue(kZrvKey, u"AllowRemoteConnect"), std::optional<std::string>("0"));

  // The port closes before the bridge stops, and the registry value must then be back at 1.
  port.reset();
  world.StopBridge();
  EXPECT_EQ(MachineValue(kZrvKey, u"AllowRemoteConnect"), std::optional<std::string>("1"));
}

}  // namespace
