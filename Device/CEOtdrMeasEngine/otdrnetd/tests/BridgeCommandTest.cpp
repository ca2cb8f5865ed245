// The bridge's command frames, driven by a desktop peer through link_bt to
// the simulated OTDR behind the bridge.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "BridgeWorld.h"
#include "DesktopLinkLibrary.h"

namespace {

using namespace std::chrono_literals;

std::string Frame(uint8_t code)
{
  return std::string("\xFF\xFA", 2) + static_cast<char>(code) + std::string(3, '\0') + "\xF0";
}

class BridgeCommands : public ::testing::Test {
protected:
  void SetUp() override
  {
    world.StartBridge();
    ASSERT_TRUE(world.WaitForService());
    ASSERT_TRUE(lib.Loaded());
    int status = -1;
    port = lib.Connect(BridgeWorld::kAddress, 0, 800, status);
    ASSERT_EQ(status, 0) << port->ErrorText;
  }
  void TearDown() override
  {
    port.reset();
    world.StopBridge();
  }
  // Sends one chunk and collects what comes back within a short while.
  std::string Exchange(const std::string& chunk, int expect)
  {
    EXPECT_NE(port->Write(chunk.data(), static_cast<int>(chunk.size())), 0);
    std::string got;
    char buffer[512];
    while (static_cast<int>(got.size()) < expect) {
      const int n = port->Read(buffer, -static_cast<int>(sizeof buffer));
      if (n <= 0)
        break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  BridgeWorld world;
  DesktopLinkLibrary lib{u"link_bt.dll", LINK_BT_DIR};
  std::unique_ptr<TPort> port;
};

TEST_F(BridgeCommands, TheCommandTable)
{
  struct Case {
    uint8_t code;
    std::string reply;
  } cases[] = {
      {0x14, "\x10"}, {0x15, "\x10"},
      {0x18, "\x10"}, {0x19, std::string("\x00\x01\xC2\x00", 4)},  // 115200, most significant byte first
      {0x22, "\x10"}, {0x23, "\x10"},
      {0x24, "\x10"},  // link_bt's STOP_POLLING is no command of the bridge
      {0x7E, "\x10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Exchange(Frame(c.code), static_cast<int>(c.reply.size())), c.reply) << int(c.code);

  std::string info = Exchange(Frame(0x21), 255);
  ASSERT_EQ(info.size(), 255u);
  EXPECT_EQ(info[0], '\0');
}

TEST_F(BridgeCommands, TheIndicator)
{
  EXPECT_EQ(Exchange(Frame(0x16), 1), "\x10");
  EXPECT_TRUE(world.device->Led());
  EXPECT_EQ(Exchange(Frame(0x17), 1), "\x10");
  EXPECT_FALSE(world.device->Led());
}

TEST_F(BridgeCommands, SilentCommandsAnswerNothing)
{
  for (uint8_t code : {0x13, 0x20}) {
    ASSERT_NE(port->Write(Frame(code).data(), 7), 0);
    std::this_thread::sleep_for(100ms);
    // Only the version command's acknowledgement comes back.
    EXPECT_EQ(Exchange(Frame(0x18), 1), "\x10") << int(code);
  }
}

TEST_F(BridgeCommands, BytesBeforeAFrameGoToThePortFirst)
{
  const OtdrPersonality p = DefaultOtdrPersonality();
  // Type and code queries, then the indicator: the OTDR answers the
  // queries, the bridge the command; the two come by different threads.
  std::string got = Exchange(std::string("\x80\x08", 2) + Frame(0x16), 3);
  std::sort(got.begin(), got.end());
  std::string expected = {'\x10', static_cast<char>(p.typeByte), static_cast<char>(p.codeByte)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(world.device->Led());
}

TEST_F(BridgeCommands, AChunkThatOnlyEndsInF0GoesToThePortWhole)
{
  const OtdrPersonality p = DefaultOtdrPersonality();
  // 0x01 and 0xF0 alone are no commands of the OTDR; 0x80 is.
  EXPECT_EQ(Exchange(std::string("\x80\x01\x01\x01\x01\x01\xF0", 7), 1), std::string(1, static_cast<char>(p.typeByte)));
}

}  // namespace
