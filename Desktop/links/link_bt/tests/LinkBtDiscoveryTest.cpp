// link_bt's device list: discovery into the list and the getters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DesktopLinkLibrary.h"
#include "FakePeer.h"

namespace {

TEST(LinkBtDiscovery, NoRadioGivesAnEmptyList)
{
  // Without the table the machine has no radio. Discover swallows the failure, so the call still
  // answers 1 and only the count tells.
  RadioMachine radio(false);
  DesktopLinkLibrary lib(u"link_bt.dll", LINK_BT_DIR);
  ASSERT_TRUE(lib.initDevicesList);
  EXPECT_EQ(lib.initDevicesList(), 1);
  EXPECT_EQ(lib.getConnectedDevicesCount(), 0);
  EXPECT_EQ(lib.freeDevicesList(), 1);
}

TEST(LinkBtDiscovery, DevicesInRangeWithTheirTexts)
{
  RadioMachine radio;
  DesktopLinkLibrary lib(u"link_bt.dll", LINK_BT_DIR);
  // Twice in a row: only the second run's devices.
  ASSERT_EQ(lib.initDevicesList(), 1);
  ASSERT_EQ(lib.initDevicesList(), 1);
  // The machine's own radio is listed as a device in its range, next to the far one.
  ASSERT_EQ(lib.getConnectedDevicesCount(), 2);
  char text[100];
  lib.getDeviceName(0, text);
  EXPECT_STREQ(text, "OTDR 1234");
  lib.getDeviceUniqueId(0, text);
  EXPECT_STREQ(text, kLocalAddress);
  lib.getDeviceUniqueId(1, text);
  // The table has this address in lower case; the text comes back in upper case.
  EXPECT_STREQ(text, "(0A:0B:0C:0D:0E:0F)");
  for (int i = 0; i < 2; ++i) {
    // Filling the buffer first proves that the getter writes the terminator itself.
    std::memset(text, 'x', sizeof text);
    lib.getProductName(i, text);
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof text);
    lib.getSerialNumber(i, text);
    EXPECT_STREQ(text, "");
  }
  // A name of 120 characters stays within the caller's 100 bytes.
  char guarded[110];
  std::memset(guarded, '#', sizeof guarded);
  lib.getDeviceName(1, guarded);
  // The 120 characters are cut to 99, with the terminator at index 99. Index 100 is the first byte
  // past the size the library assumes and must keep its filler.
  EXPECT_EQ(std::strlen(guarded), 99u);
  EXPECT_EQ(guarded[100], '#');
  // An index outside the list gives an empty text.
  std::memset(text, 'x', sizeof text);
  lib.getDeviceName(5, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(lib.freeDevicesList(), 1);
  EXPECT_EQ(lib.getConnectedDevicesCount(), 0);
}

TEST(LinkBtDiscovery, TheUniqueIdConnectsAfterADisplayName)
{
  RadioMachine radio;
  DesktopLinkLibrary lib(u"link_bt.dll", LINK_BT_DIR);
  ASSERT_EQ(lib.initDevicesList(), 1);
  char name[100];
  char id[100];
  lib.getDeviceName(0, name);
  lib.getDeviceUniqueId(0, id);
  // The copied texts are enough to connect; the list may be freed first.
  lib.freeDevicesList();
  // Code 6 ends the handshake after one answer byte. The peer listens once constructed, so it
  // comes before Connect.
  FakePeer peer(6);
  int status = -1;
  // The joined text has no space before the parenthesis, which is all the library looks for. The
  // port is declared after the peer and so closes first, which lets the peer's thread finish and
  // be joined.
  auto port = lib.Connect((std::string(name) + " " + id).c_str(), 0, 800, status);
  EXPECT_EQ(status, 0) << port->ErrorText;
}

}  // namespace
