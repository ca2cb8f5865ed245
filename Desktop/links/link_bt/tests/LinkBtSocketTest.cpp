// link_bt's socket port against a peer on the machine's own radio: the
// handshake and read modes, the read request frames, reads and writes, and
// the connection errors.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "DesktopLinkLibrary.h"
#include "FakePeer.h"
#include "TSocketPort.h"
#include "standin/clock.h"

namespace {

// Checks the socket port end to end: each test connects through the library's exported connect
// call and, where another end is wanted, talks to a FakePeer. The fixture keeps the radio and the
// loaded library alive for the whole test, and the ports, being locals of the test body, go before
// them. Tests that compare the peer's bytes first release the port, then call Finish, and only
// then read Received.
class LinkBt : public ::testing::Test {
protected:
  std::unique_ptr<TPort> Connect(const std::string& name, int& status)
  {
    // Speed 0 goes in for every test, yet a connected port reports 230400.
    return lib.Connect(name.c_str(), 0, 800, status);
  }
  RadioMachine radio;
  DesktopLinkLibrary lib{u"link_bt.dll", LINK_BT_DIR};
};

const std::string kHello("\x11\x12\x13\x14\x15\x11", 6);
// The explicit length matters: without it the string would end at the first zero byte, after three
// of the seven.
const std::string kStopPolling("\xFF\xFA\x24\x00\x00\x00\xF0", 7);

TEST_F(LinkBt, HandshakeSetsTheReadMode)
{
  ASSERT_TRUE(lib.Loaded());
  struct Case {
    int code;
    int readMode;
    // All that the peer should hold once the port is gone; only code 10 adds seven bytes to the
    // hello.
    std::string peerGets;
  } cases[] = {
      {3, 6, kHello}, {6, 6, kHello}, {8, 8, kHello}, {10, 9, kHello + kStopPolling}, {11, 6, kHello},
  };
  for (const Case& c : cases) {
    std::string got;
    {
      FakePeer peer(c.code);
      int status = -1;
      auto port = Connect(std::string("OTDR 1234 ") + kLocalAddress, status);
      ASSERT_EQ(status, 0) << c.code << " " << port->ErrorText;
      // The port class is the library's; its members are the contract's.
      auto* socketPort = static_cast<TSocketPort*>(port.get());
      EXPECT_EQ(socketPort->ReadMode, c.readMode) << c.code;
      EXPECT_EQ(port->GetSpeed(), 230400);
      EXPECT_EQ(port->Reset(), 1);
      EXPECT_EQ(port->SetLed(1), 1);
      port.reset();
      peer.Finish();
      got = peer.Received();
    }
    EXPECT_EQ(got, c.peerGets) << c.code;
  }
}

TEST_F(LinkBt, ReadModesEightAndNineSendReadRequests)
{
  FakePeer peer(8, [](FakePeer& self, SOCKET s) {
    std::string request;
    // The peer withholds each answer until a seven-byte request has come, so a port that sent no
    // requests would get no data here.
    self.Receive(s, 7, &request);
    self.Send(s, std::string(10, 'a'));
    self.Receive(s, 7, &request);
    self.Send(s, std::string(5, 'b'));
  });
  int status = -1;
  auto port = Connect(kLocalAddress, status);
  ASSERT_EQ(status, 0) << port->ErrorText;
  char buffer[300];
  EXPECT_EQ(port->Read(buffer, -300), 10);
  EXPECT_EQ(port->Read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "bbbbb");
  port.reset();
  peer.Finish();
  // A request carries the count high byte first, then a flag for a negative count: -300 gives 01
  // 2C 01, since 300 is 0x012C, and 5 gives 00 05 00.
  EXPECT_EQ(peer.Received(),
            kHello + std::string("\xFF\xFA\x13\x01\x2C\x01\xF0", 7) + std::string("\xFF\xFA\x13\x00\x05\x00\xF0", 7));
}

TEST_F(LinkBt, ReadsKeepALeadingZeroAndNeverMoreThanAsked)
{
  std::string data(1, '\0');
  // With the leading zero this makes 2001 bytes, one more than the first read asks for. The last
  // is 1 + 1999 % 200 = 200, which cannot be mistaken for the zero that last starts with.
  for (int i = 0; i < 2000; ++i)
    data.push_back(static_cast<char>(1 + i % 200));
  FakePeer peer(6, [&data](FakePeer& self, SOCKET s) { self.Send(s, data); });
  int status = -1;
  auto port = Connect(kLocalAddress, status);
  ASSERT_EQ(status, 0) << port->ErrorText;
  // The extra byte is a guard: it must still be 0x7F after a read of 2000.
  std::string buffer(2001, '\x7F');
  ASSERT_EQ(port->Read(buffer.data(), 2000), 2000);
  EXPECT_EQ(buffer.substr(0, 2000), data.substr(0, 2000));
  EXPECT_EQ(buffer[2000], '\x7F');
  // The byte that did not fit comes with the next read.
  char last = 0;
  ASSERT_EQ(port->Read(&last, 1), 1);
  EXPECT_EQ(last, data.back());
  // The peer has closed: a read ends with 0.
  EXPECT_EQ(port->Read(&last, 1), 0);
}

TEST_F(LinkBt, WriteReportsWhatWasSent)
{
  const std::string block(3000, 'w');
  FakePeer peer(6, [](FakePeer& self, SOCKET s) { self.Receive(s, 3000); });
  int status = -1;
  auto port = Connect(kLocalAddress, status);
  ASSERT_EQ(status, 0) << port->ErrorText;
  EXPECT_EQ(port->Write(block.data(), 3000), 3000);
  port->Close();
  // A closed socket sends nothing and says so.
  EXPECT_EQ(port->Write(block.data(), 10), 0);
  port.reset();
  peer.Finish();
  // The ten bytes offered after Close must not appear here.
  EXPECT_EQ(peer.Received(), kHello + block);
}

TEST_F(LinkBt, ConnectionFailuresNameTheirStep)
{
  struct Case {
    std::string name;
    std::string prefix;
  } cases[] = {
      {"OTDR without address", "Failed to get address; errno: "},
      {"Far away (0A:0B:0C:0D:0E:0F)", "Failed to connect socket; errno: "},
  };
  for (const Case& c : cases) {
    int status = -1;
    auto port = Connect(c.name, status);
    ASSERT_TRUE(port);
    // Both failures share status 4, so only the error text tells the steps apart; the port is
    // returned even on failure so that the text can be read.
    EXPECT_EQ(status, 4);
    EXPECT_EQ(port->ErrorText.rfind(c.prefix, 0), 0u) << port->ErrorText;
    EXPECT_NE(port->ErrorText.find("; source: ..\\hard\\TBtWin.cpp ("), std::string::npos) << port->ErrorText;
  }
  int status = -1;
  auto port = Connect("Far away (0A:0B:0C:0D:0E:0F)", status);
  EXPECT_NE(port->ErrorText.find("; api: connect; "), std::string::npos);
  EXPECT_NE(port->OsError, 0u);
}

TEST_F(LinkBt, APeerThatDoesNotAnswerTheHandshakeFails)
{
  FakePeer peer(-1);
  int status = -1;
  auto port = Connect(kLocalAddress, status);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(port->ErrorText.rfind("Failed to receive handshake packet; source: ", 0), 0u) << port->ErrorText;
  auto* socketPort = static_cast<TSocketPort*>(port.get());
  // The unsupported call replaces the handshake's error text with its own.
  EXPECT_EQ(socketPort->AcceptConnection(), INVALID_SOCKET);
  EXPECT_EQ(port->ErrorText.rfind("TBtWin::AcceptConnection not implemented; source: ", 0), 0u);
}

TEST_F(LinkBt, SleepWaitsTheWholeTime)
{
  int status = -1;
  auto port = Connect("no address", status);
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  const DWORD before = GetTickCount();
  // 70000 does not fit in 16 bits: a wait cut modulo 65536 would advance the clock by only 4464.
  port->Sleep(70000);
  EXPECT_EQ(GetTickCount() - before, 70000u);
  win::SetClock(nullptr);
  EXPECT_EQ(port->GetMaxBlock(), 4096);
}

}  // namespace
