// The minimal unit's start-up and one acquisition driven through the port
// the way the measurement module drives it: identification, firmware text,
// description record, a dark pass, a lit pass and its block loads.
#include <cmath>
#include <cstring>
#include <string>

#include "LinkLocalLibrary.h"
#include "otdr/device/OtdrDriver.h"

namespace {

class SimulatedUnit : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(lib.Loaded());
    device = std::make_shared<OtdrDevice>();
    ASSERT_TRUE(RegisterOtdrDevice(device));
    int status = -1;
    port = lib.Connect(status);
    ASSERT_EQ(status, 0);
    block = FreshDevInfo();
    ASSERT_EQ(lib.getDevInfo(port.get(), block.data()), 0);
  }
  void TearDown() override
  {
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }

  bool Send(const Bytes& b)
  {
    return port->Write(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size())) != 0;
  }
  static Bytes W(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)}; }
  static Bytes Cat(std::initializer_list<Bytes> parts)
  {
    Bytes out;
    for (const Bytes& p : parts)
      out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  void Pass(uint16_t pulseTicks, uint16_t cycles)
  {
    std::vector<uint16_t> plan(43, 0);
    plan[1] = 1;
    plan[2 + 3] = 1024;
    plan[2 + 4] = 7836;
    plan[2 + 5] = 3918;
    plan[32] = 2;
    plan[33] = pulseTicks;
    plan[34] = 16;
    Bytes upload = Cat({{0x20, 0x80}, W(16128), W(43)});
    for (uint16_t v : plan)
      upload = Cat({upload, W(v)});
    ASSERT_TRUE(Send(upload));
    uint8_t ack = 0;
    ASSERT_TRUE(port->SendByte(0x91));
    ASSERT_EQ(port->ReadByte(ack), 1);
    ASSERT_EQ(ack, 0x07);
    ASSERT_TRUE(Send(Cat({{0x8F, 0x01, 0x01}, W(cycles)})));
    // The cycle wait: a read per time-out until the word comes.
    uint16_t ring = 0xFFFF;
    int polls = 0;
    while (!port->ReadWord(ring) && ++polls < 20) {}
    ASSERT_EQ(ring, 0);
  }

  ManualTime time;
  LinkLocalLibrary lib;
  std::shared_ptr<OtdrDevice> device;
  std::unique_ptr<TPort> port;
  std::vector<uint8_t> block;
};

TEST_F(SimulatedUnit, StartUpReadsTheFirmwareTextAndTheDescriptionRecord)
{
  // The firmware text: 21-word PM blocks from the fourth identification word.
  uint16_t s = Field16(block, devinfo::kResetWord);
  std::string text;
  for (int blockNo = 1; blockNo < 48 && text.find('$') == std::string::npos; ++blockNo) {
    Bytes reply(63);
    ASSERT_TRUE(Send(Cat({{0x20, 0x01}, W(s), W(21)})));
    ASSERT_EQ(port->Read(reinterpret_cast<char*>(reply.data()), 63), 63);
    for (size_t i = 0; i < 63; i += 3) {
      // Stored least significant byte first: scanned in stored order.
      text += static_cast<char>(reply[i + 2]);
      text += static_cast<char>(reply[i + 1]);
      text += static_cast<char>(reply[i]);
    }
    s = static_cast<uint16_t>(s + 21);
  }
  text.resize(text.find('$'));
  EXPECT_EQ(text, "MFID=OR-720\r\nSN=SIM0042\r\nSR=1.0\r\nTS=0\r\nOVL=2\r\nDly=232\r\n");

  // The description record in 256-byte chunks after the access switch.
  ASSERT_TRUE(Send({0x85, 0x0A, 0x04}));
  Bytes record(512);
  for (uint16_t a : {uint16_t{0}, uint16_t{256}}) {
    ASSERT_TRUE(Send(Cat({{'('}, W(a)})));
    ASSERT_EQ(port->Read(reinterpret_cast<char*>(record.data() + a), 256), 256);
  }
  ASSERT_EQ(record[0], '0');
  ASSERT_EQ(record[1], '0');
  std::string unit(reinterpret_cast<const char*>(record.data() + 4));
  uint16_t crc = Crc16Xmodem(reinterpret_cast<const uint8_t*>(unit.data()), unit.size());
  EXPECT_EQ(crc, 256 * record[2] + record[3]);
  EXPECT_NE(unit.find("[SM-1.55]\r\nFB=SM\r\nNW=1550"), std::string::npos);
}

TEST_F(SimulatedUnit, DarkPassGivesTheZeroRatioAndALitPassTheBackscatter)
{
  Pass(0, 64);
  // "x" over the whole window of the dark pass.
  ASSERT_TRUE(Send(Cat({{'x', 0}, W(0), W(1024), W(1), W(7836)})));
  char counter[5];
  ASSERT_EQ(port->Read(counter, 5), 5);
  int64_t x = 0;
  for (int i = 0; i < 5; ++i)
    x |= static_cast<int64_t>(static_cast<uint8_t>(counter[i])) << (8 * i);
  double rawMax = 4095.0 * 1024;
  EXPECT_NEAR(1.0 - x / 7836.0 / rawMax, 0.05, 0.0005);
  ASSERT_TRUE(Send({0x85, 0x0E, 0x00}));

  Pass(4, 64);
  // Block loads of 1364 points with their trailers cover the trace.
  std::vector<uint32_t> points;
  for (uint16_t offset = 0; offset < 7836; offset = static_cast<uint16_t>(offset + 1364)) {
    uint16_t n = static_cast<uint16_t>(std::min(1364, 7836 - offset));
    ASSERT_TRUE(Send(Cat({{'v', 0}, W(offset), W(static_cast<uint16_t>(1024 + offset)), W(1), W(n)})));
    Bytes reply(3u * n + 2);
    ASSERT_EQ(port->Read(reinterpret_cast<char*>(reply.data()), static_cast<int>(reply.size())),
              static_cast<int>(reply.size()));
    uint32_t sum = 0;
    for (uint16_t i = 0; i < n; ++i) {
      points.push_back(reply[3 * i] + 256u * reply[3 * i + 1] + 65536u * reply[3 * i + 2]);
      sum += reply[3 * i] + 256u * reply[3 * i + 1] + reply[3 * i + 2];
    }
    EXPECT_EQ(reply[3 * n] + 256u * reply[3 * n + 1], sum & 0xFFFF);
  }
  ASSERT_EQ(points.size(), 7836u);
  // Levels above the zero level, 5 x log10 of the span: -7 dB at the start
  // for 100 ns, falling 0.19 dB/km, dark beyond the end at 8 km.
  auto db = [&](size_t p) {
    double level = (rawMax - points[p]) / rawMax - 0.05;
    return 5.0 * std::log10(level / 0.95);
  };
  auto km = [](size_t p) { return ((-138.0 + 12.5 + 12.5 * p) / 2.0) * 0.2997925 / 1.4682 / 1000.0; };
  size_t a = 800, b = 5600;
  EXPECT_NEAR(db(a), -7.0 - 0.19 * km(a), 0.1);
  EXPECT_NEAR((db(a) - db(b)) / (km(b) - km(a)), 0.19, 0.02);
  EXPECT_LT((rawMax - points[7000]) / rawMax - 0.05, 0.0005);
}

TEST_F(SimulatedUnit, SpeedTestsEndAndMeasureTheLine)
{
  // Block test: 2048-word DM reads until 100 ms have passed.
  uint64_t start = time.clock->TickMs();
  int reads = 0;
  Bytes reply(4096);
  while (time.clock->TickMs() - start < 100) {
    ASSERT_TRUE(Send({0x20, 0x00, 0x00, 0x00, 0x08, 0x00}));
    ASSERT_EQ(port->Read(reinterpret_cast<char*>(reply.data()), 4096), 4096);
    ++reads;
  }
  uint64_t elapsed = time.clock->TickMs() - start;
  double bitsPerSecond = reads * 4096.0 * 8000.0 / static_cast<double>(elapsed);
  EXPECT_GT(bitsPerSecond, 1.3e6);
  EXPECT_LT(bitsPerSecond, 1.6e6);

  // Exchange test: rounds of five code probes.
  start = time.clock->TickMs();
  int rounds = 0;
  while (time.clock->TickMs() - start < 100) {
    for (int i = 0; i < 5; ++i) {
      uint8_t code = 0;
      ASSERT_TRUE(port->SendByte(0x08));
      ASSERT_EQ(port->ReadByte(code), 1);
      ASSERT_EQ(code, 107);
    }
    ++rounds;
  }
  EXPECT_GT(rounds, 100);
}

}  // namespace
