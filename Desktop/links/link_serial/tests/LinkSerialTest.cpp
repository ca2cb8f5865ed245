// link_serial loaded by name against a simulated instrument at the other end
// of a pseudo-terminal: opening, the wake-up, the drain, the identification.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DesktopLinkLibrary.h"
#include "SerialInstrument.h"
#include "TCom.h"
#include "ZRVDevInfo.h"
#include "standin/clock.h"
#include "win/TempMachine.h"
#include "win/serial.h"

namespace {

class LinkSerial : public ::testing::Test {
protected:
  win::testing::TempMachine machine{win::MachineKind::Desktop, "serial"};
  win::serial::PseudoTerminal line{u"COM3"};
  DesktopLinkLibrary lib{u"link_serial.dll", LINK_SERIAL_DIR};
};

TEST_F(LinkSerial, ExportsTheDesktopForm)
{
  ASSERT_TRUE(lib.Loaded());
  EXPECT_EQ(GetProcAddress(lib.Module(), "Connect"), nullptr);
  EXPECT_EQ(lib.serviceFunction(), 0);
  // "1.0.3.0" and its terminator.
  EXPECT_EQ(lib.getModuleVersion(nullptr, 0), 8);
  char text[16];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(lib.getModuleVersion(text, 3), 3);
  EXPECT_EQ(std::string(text, 4), "1.0x");
  EXPECT_EQ(lib.getModuleVersion(text, sizeof text), 8);
  EXPECT_STREQ(text, "1.0.3.0");
}

TEST_F(LinkSerial, OpenStatusCodes)
{
  ASSERT_TRUE(line.IsOpen());
  const std::string tooLong(124, 'C');
  struct Case {
    const char* name;
    int speed;
    int status;
  } cases[] = {
      {nullptr, 115200, 4},        // no name
      {"COM7", 115200, 1},         // no device behind the port
      {tooLong.c_str(), 9600, 1},  // does not fit the device name
      {"COM3", 12345, 3},          // no such line speed
      {"COM3", 115200, 0},
  };
  for (const Case& c : cases) {
    int status = -1;
    auto port = lib.Connect(c.name, c.speed, 800, status);
    ASSERT_TRUE(port) << (c.name ? c.name : "(null)");
    EXPECT_EQ(status, c.status) << (c.name ? c.name : "(null)") << " " << c.speed;
    EXPECT_EQ(port->Status, c.status) << "os error " << port->OsError;
    // The line's own time-out, whatever the caller gave.
    EXPECT_EQ(port->ReadTimeout, 1200);
  }
}

TEST_F(LinkSerial, SpeedZeroIsTheFastestAndSuffixIsDropped)
{
  for (const char* name : {"COM3", "COM3@INVERTED"}) {
    int status = -1;
    auto port = lib.Connect(name, 0, 800, status);
    ASSERT_EQ(status, 0) << name;
    EXPECT_EQ(port->GetSpeed(), 460800);
    // The port class is the library's; its members are the contract's.
    EXPECT_STREQ(static_cast<TCom*>(port.get())->DeviceName(), "\\\\.\\COM3") << name;
  }
}

TEST_F(LinkSerial, SetLedIsUnsupportedAndSleepWaitsTheWholeTime)
{
  int status = -1;
  auto port = lib.Connect("COM3", 115200, 800, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(port->SetLed(1), -1);
  EXPECT_EQ(port->GetMaxBlock(), 4096);
  auto clock = std::make_shared<win::ManualClock>();
  win::SetClock(clock);
  const DWORD before = GetTickCount();
  port->Sleep(70000);
  EXPECT_EQ(GetTickCount() - before, 70000u);
  win::SetClock(nullptr);
}

TEST_F(LinkSerial, BytesBothWaysAndReadsNoMoreThanAsked)
{
  int status = -1;
  auto port = lib.Connect("COM3", 115200, 800, status);
  ASSERT_EQ(status, 0);
  ASSERT_NE(port->Write("\x01\x02\x03", 3), 0);
  char got[8] = {};
  ASSERT_EQ(line.Read(got, 3, 2000), 3u);
  EXPECT_EQ(std::string(got, 3), "\x01\x02\x03");

  const std::string answer("\x00\x11\x22\x33\x44", 5);
  ASSERT_TRUE(line.Write(answer.data(), answer.size()));
  char buffer[8];
  std::memset(buffer, 0x7F, sizeof buffer);
  // An exact read of 3 leaves the rest for the next read; a leading zero is data.
  ASSERT_EQ(port->Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), answer.substr(0, 3));
  EXPECT_EQ(buffer[3], 0x7F);
  EXPECT_EQ(port->Read(buffer, -8), 2);
  EXPECT_EQ(std::string(buffer, 2), answer.substr(3));
  // Nothing more comes: an exact read ends with 0 after the time-out.
  EXPECT_EQ(port->Read(buffer, 1), 0);
}

TEST_F(LinkSerial, WakeUpPulsesRtsAndDrains)
{
  int status = -1;
  auto port = lib.Connect("COM3", 115200, 800, status);
  ASSERT_EQ(status, 0);
  // Left over from before: discarded by the wake-up.
  ASSERT_TRUE(line.Write("junk", 4));
  win::serial::ModemLines before;
  ASSERT_TRUE(line.Lines(before));
  EXPECT_FALSE(before.rts);
  EXPECT_EQ(port->Reset(), 1);
  win::serial::ModemLines after;
  ASSERT_TRUE(line.Lines(after));
  EXPECT_EQ(after.rtsRaised, before.rtsRaised + 1);
  EXPECT_FALSE(after.rts);
  EXPECT_FALSE(after.dtr);
  char buffer[4];
  EXPECT_EQ(port->Read(buffer, -4), 0);
}

TEST_F(LinkSerial, WakeUpStopsDrainingAfterTenThousandBytes)
{
  int status = -1;
  auto port = lib.Connect("COM3", 115200, 800, status);
  ASSERT_EQ(status, 0);
  // The instrument streams numbered bytes from the pulse on.
  std::atomic<bool> stop{false};
  std::thread streamer([&] {
    win::serial::ModemLines lines;
    while (!stop && (!line.Lines(lines) || lines.rtsRaised == 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<uint8_t> chunk(256);
    for (uint32_t i = 0; !stop && i < 40000; i += 256) {
      for (uint32_t j = 0; j < 256; ++j)
        chunk[j] = static_cast<uint8_t>((i + j) % 251);
      line.Write(chunk.data(), chunk.size());
    }
  });
  EXPECT_EQ(port->Reset(), 1);
  uint8_t next = 0;
  ASSERT_EQ(port->ReadByte(next), 1);
  // The drain took bytes 0 to 9999 and left the rest.
  EXPECT_EQ(next, 10000 % 251);
  stop = true;
  streamer.join();
}

TEST_F(LinkSerial, IdentifiesTheSimulatedInstrument)
{
  SerialInstrument instrument(line);
  ASSERT_TRUE(instrument.Ready());
  int status = -1;
  auto port = lib.Connect("COM3", 115200, 800, status);
  ASSERT_EQ(status, 0);
  // Opening the line may raise RTS once; let the instrument see it first.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int pulsesBefore = instrument.Pulses();
  std::vector<uint8_t> record(zrvdevinfo::kSize, 0xEE);
  ASSERT_EQ(lib.getDevInfo(port.get(), record.data()), 0);
  // One wake-up pulse began the exchange.
  EXPECT_EQ(instrument.Pulses(), pulsesBefore + 1);
  const OtdrPersonality p = DefaultOtdrPersonality();
  EXPECT_EQ(record[zrvdevinfo::kTypeByte], p.typeByte);
  EXPECT_EQ(record[zrvdevinfo::kCodeByte], p.codeByte);
  EXPECT_EQ(record[zrvdevinfo::kModelNumber] + 256 * record[zrvdevinfo::kModelNumber + 1], p.model);
  EXPECT_EQ(record[zrvdevinfo::kFourthWord] + 256 * record[zrvdevinfo::kFourthWord + 1], p.fourthWord);
  // A short record leaves the third word.
  EXPECT_EQ(record[zrvdevinfo::kThirdWord], 0xEE);
  EXPECT_EQ(record[zrvdevinfo::kSecondPreset], 0xEE);
}

TEST_F(LinkSerial, NullPortOrRecord)
{
  std::vector<uint8_t> record(zrvdevinfo::kSize, 0);
  EXPECT_EQ(lib.getDevInfo(nullptr, record.data()), 1);
  int status = -1;
  auto port = lib.Connect("COM3", 115200, 800, status);
  EXPECT_EQ(lib.getDevInfo(port.get(), nullptr), 1);
}

}  // namespace
