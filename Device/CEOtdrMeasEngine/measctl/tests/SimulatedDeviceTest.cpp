// Binding and initialisation against the simulated hardware.
#include "DspImageWriter.h"
#include "MeasTestSupport.h"
#include "link/TIdentDevCom.h"

namespace {

// The block as the engine prepares it and the link library fills it.
Bytes IdentifiedBlock(TPort& port)
{
  // The zeroed block gets just two fields before identification, both stored low byte first: start
  // word 0x0100 = 256 and reset word 0x0400 = 1024. The image test below expects exactly these two
  // numbers back.
  Bytes block(devinfo::kSize, 0);
  block[devinfo::kDspStart + 1] = 0x01;
  block[devinfo::kResetWord + 1] = 0x04;
  TIdentDevCom identification;
  EXPECT_EQ(identification.ReadDeviceIdentity(&port, block.data()), TIdentDevCom::kOk);
  return block;
}

void SetText(Bytes& block, size_t at, const std::string& text)
{
  // The extra byte carries the terminating zero, so a shorter text leaves no tail of an older one
  // visible. The caller must leave room for the text and its zero behind the offset.
  std::memcpy(block.data() + at, text.c_str(), text.size() + 1);
}

TEST_F(MeasDeviceTest, InitDeviceReadsTheUnitOfTheSimulatedHardware)
{
  UseLog();
  auto sim = OnSimulator();
  Bytes block = IdentifiedBlock(*port);
  TMeasDevice d;
  EXPECT_EQ(d.InitDevice(block.data(), port.get()), 0);
  EXPECT_EQ(d.ErrorCode, 0);
  EXPECT_EQ(d.ProtocolLevel, 2);
  EXPECT_EQ(d.DspState(), 107);
  EXPECT_STREQ(d.ModelText.c_str(), "OR-720");
  EXPECT_STREQ(d.SerialText.c_str(), "SIM0042");
  EXPECT_STREQ(d.SerialNumberText.c_str(), "042");
  EXPECT_DOUBLE_EQ(d.DelayNs, 232.0);
  EXPECT_EQ(d.OvlLevels, 2);
  EXPECT_EQ(d.TsMode, 0);
  EXPECT_EQ(d.ModelNumber(), 720);
  ASSERT_EQ(d.Unit->TL, 1);
  EXPECT_STREQ(d.Unit->ID.c_str(), "SM-1.55");
  EXPECT_EQ(d.Unit->Lasers[0].NW, 1550);
  EXPECT_DOUBLE_EQ(d.Unit->Lasers[0].P1, 2.0);
  EXPECT_FALSE(d.Unit->HardwareText.IsEmpty());
  EXPECT_EQ(log.values, (std::vector<std::string>{"\nConnect", "EndInit"}));
  EXPECT_TRUE(log.lines.empty());
  // A repeated load only probes.
  EXPECT_EQ(d.LoadProgram(1), 0);
}

TEST_F(MeasDeviceTest, InitDeviceAtLevelThreeUsesTheCheckedForms)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  // Code byte 108 leads to protocol level 3, where the first test, with state 107, ends at level
  // 2.
  p.codeByte = 108;
  auto sim = OnSimulator(p);
  Bytes block = IdentifiedBlock(*port);
  TMeasDevice d;
  EXPECT_EQ(d.InitDevice(block.data(), port.get()), 0);
  EXPECT_EQ(d.ProtocolLevel, 3);
  EXPECT_STREQ(d.ModelText.c_str(), "OR-720");
  EXPECT_STREQ(d.Unit->ID.c_str(), "SM-1.55");
  EXPECT_EQ(sim->SoftResets(), 0);
  int32_t in = 0;
  EXPECT_EQ(d.ServiceFunction(23, &in, nullptr), 1);
  EXPECT_GT(in, 0);
}

TEST_F(MeasDeviceTest, InitDeviceWritesTheModelNumberBack)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  auto sim = OnSimulator(p);
  Bytes block = IdentifiedBlock(*port);
  block[devinfo::kModelNumber] = 0xBC;  // 700; the description says 720
  block[devinfo::kModelNumber + 1] = 0x02;
  TMeasDevice d;
  EXPECT_EQ(d.InitDevice(block.data(), port.get()), 0);
  // The model number is stored low byte first: 720 reads as 0xD0 + 256 * 0x02 = 208 + 512.
  // InitDevice writes into the caller's block, so the old 700 must be gone after the call.
  EXPECT_EQ(block[devinfo::kModelNumber] + 256 * block[devinfo::kModelNumber + 1], 720);
}

TEST_F(MeasDeviceTest, ModelOutsideTheRangeIsErrorFive)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.model = 550;
  auto sim = OnSimulator(p);
  Bytes block = IdentifiedBlock(*port);
  block[devinfo::kSerialNumber] = 0;  // unidentified: the module identifies itself
  block[devinfo::kSerialNumber + 1] = 0;
  block[devinfo::kModelNumber] = 0;
  block[devinfo::kModelNumber + 1] = 0;
  TMeasDevice d;
  EXPECT_EQ(d.InitDevice(block.data(), port.get()), 5);
}

TEST_F(MeasDeviceTest, PortInFaultBindsNothing)
{
  script = RegisterTranscriptDriver();
  OpenPort();
  // The fault is set on a port that is already open, before InitDevice sees it. The call must then
  // return 3, keep no port pointer and send no byte, which the empty script record proves.
  port->Status = 1;
  Bytes block = Block(107);
  TMeasDevice d;
  EXPECT_EQ(d.InitDevice(block.data(), port.get()), 3);
  EXPECT_EQ(d.Port, nullptr);
  EXPECT_TRUE(script->Written().empty());
  // Without a port nothing is touched at all.
  TMeasDevice none;
  EXPECT_EQ(none.InitDevice(block.data(), nullptr), 0);
}

TEST_F(MeasDeviceTest, ProgramImagesLoadIntoTheSimulatedMemory)
{
  // 768 words starting at address 256 end at 1023, just below the reset word 1024 in the block.
  // Each word differs from its neighbours by 7, so a shifted or repeated word shows up in the
  // checks of the first and last address.
  std::vector<uint32_t> words(768);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<uint32_t>(0x100000 + i * 7);
  struct Case {
    const char* kind;
    std::string bytes;
  };
  // Of the three images, the hex form is the one built with a start address, 0x100. For the other
  // two the expected start of 256 equals the start word that IdentifiedBlock puts into the block.
  const Case cases[] = {{"EXE", HexImage(words, 0x100)}, {"BIN", BinaryImage(words)}, {"BIT", BitImage(words)}};
  for (const Case& c : cases) {
    auto sim = OnSimulator();
    Bytes block = IdentifiedBlock(*port);
    // Path and kind go in after identification and before InitDevice, because IdentifiedBlock
    // builds a fresh block on each pass.
    SetText(block, devinfo::kDspPath, temp.Write(std::string("image.") + c.kind, c.bytes));
    SetText(block, devinfo::kDspKind, c.kind);
    TMeasDevice d;
    EXPECT_EQ(d.InitDevice(block.data(), port.get()), 0) << c.kind;
    EXPECT_TRUE(sim->ProgramStarted()) << c.kind;
    EXPECT_EQ(sim->ProgramStartAddress(), 256) << c.kind;
    EXPECT_EQ(sim->PmWord(256), words[0]) << c.kind;
    EXPECT_EQ(sim->PmWord(1023), words[767]) << c.kind;
    EXPECT_EQ(d.ResetWord(), 1024) << c.kind;
    EXPECT_EQ(d.DspState(), 107) << c.kind;
    EXPECT_STREQ(d.ModelText.c_str(), "OR-720") << c.kind;
    // The port is released before its driver name is unregistered, so that the next pass can put a
    // new simulator under the same name.
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

TEST_F(MeasDeviceTest, LinkSpeedTestsStoreTheirSpeeds)
{
  auto sim = OnSimulator();
  Bytes block = IdentifiedBlock(*port);
  TMeasDevice d;
  ASSERT_EQ(d.InitDevice(block.data(), port.get()), 0);
  // The variable is both selector and answer: 1 asks for the exchange speed, 0 for the line speed,
  // and the measured speed overwrites it. It therefore has to be set again before each call.
  int32_t in = 1;
  EXPECT_EQ(d.ServiceFunction(23, &in, nullptr), 1);
  EXPECT_GT(in, 0);
  EXPECT_EQ(port->ExchangeSpeed, in);
  in = 0;
  EXPECT_EQ(d.ServiceFunction(23, &in, nullptr), 1);
  EXPECT_GT(in, 100000);
  EXPECT_LT(in, 1600000);  // the line rate, within the clock's whole milliseconds
  EXPECT_EQ(port->GetSpeed(), in);
}

TEST_F(MeasDeviceTest, SoftResetKeepsTheProgram)
{
  auto sim = OnSimulator();
  Bytes block = IdentifiedBlock(*port);
  TMeasDevice d;
  ASSERT_EQ(d.InitDevice(block.data(), port.get()), 0);
  uint8_t code = 0;
  EXPECT_EQ(d.SoftReset(code), 1);
  EXPECT_EQ(code, 107);
  EXPECT_EQ(sim->SoftResets(), 1);
  // The reset reports code 107 again, and the load returns 0 just as it does for a device that was
  // never reset.
  EXPECT_EQ(d.LoadProgram(1), 0);
}

}  // namespace
