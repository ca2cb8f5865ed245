// Block transfers, the counter reply, the firmware text, the description
// record and program images, byte by byte.
#include "DspImageWriter.h"
#include "MeasTestSupport.h"

namespace {

// Plays the other end of the serial line from a script and compares the bytes sent, and what the
// device makes of the answers, for block transfers, counter replies, program images and memory
// records. The number given to OnScript or Bind is the protocol code, which selects the form of
// the commands, for example 108 for transfers with check words. Answers are queued before the call
// that consumes them. Loops that build several devices close the port and unregister the driver
// before the next round.
Bytes Repeat(Bytes unit, size_t times)
{
  Bytes out;
  for (size_t i = 0; i < times; ++i)
    out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

// The port of a link without a block limit of its own.
class UnlimitedPort : public TLocalPort {
public:
  int GetMaxBlock() override { return 0; }
};

TEST_F(MeasDeviceTest, LongReadsAreSplitToThePortBlock)
{
  TMeasDevice& d = OnScript(107);
  // A P word takes three bytes, so a block holds 1365 words or 4095 bytes. The addresses advance
  // by 0x0555, and the last request asks for 3000 - 2730 = 270 = 0x010E words.
  script->Expect({0x20, 0x01, 0x00, 0x00, 0x05, 0x55}).Answer(Repeat({1, 2, 3}, 1365));
  script->Expect({0x20, 0x01, 0x05, 0x55, 0x05, 0x55}).Answer(Repeat({4, 5, 6}, 1365));
  script->Expect({0x20, 0x01, 0x0A, 0xAA, 0x01, 0x0E}).Answer(Repeat({7, 8, 9}, 270));
  Bytes buffer(9000);
  EXPECT_EQ(d.TransferBlock(buffer.data(), "P", 0, TMeasDeviceRoot::kRead, 3000), 9000);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // Kept least significant byte first.
  EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + 3)), "03 02 01");
  EXPECT_EQ(Hex(Bytes(buffer.end() - 3, buffer.end())), "09 08 07");
}

TEST_F(MeasDeviceTest, PortWithoutLimitMovesSixtyFourBytes)
{
  script = RegisterTranscriptDriver();
  auto unlimited = std::make_unique<UnlimitedPort>();
  unlimited->SetParams("OTD1:", 115200, 800);
  unlimited->Open();
  // The port is opened and handed to the fixture before Bind(), so that the device works through
  // this one.
  port = std::move(unlimited);
  TMeasDevice& d = Bind(107);
  // D words take two bytes, so 64 bytes are 32 = 0x20 words. The second request starts at 0x10 +
  // 0x20 = 0x30 and asks for the remaining 50 - 32 = 18 = 0x12.
  script->Expect({0x20, 0x00, 0x00, 0x10, 0x00, 0x20}).Answer(Repeat({0xAB, 0xCD}, 32));
  script->Expect({0x20, 0x00, 0x00, 0x30, 0x00, 0x12}).Answer(Repeat({0x12, 0x34}, 18));
  Bytes buffer(100);
  EXPECT_EQ(d.TransferBlock(buffer.data(), "D", 0x10, TMeasDeviceRoot::kRead, 50), 100);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + 2)), "CD AB");
}

TEST_F(MeasDeviceTest, CheckedReadAtLevelThree)
{
  TMeasDevice& d = OnScript(108);
  // Two leading bytes come before the data and are not copied to the caller's buffer.
  Bytes reply = {0x00, 0x00};
  Bytes words = Repeat({0x01, 0x02}, 10);
  reply.insert(reply.end(), words.begin(), words.end());
  reply.insert(reply.end(), {0x0A, 0x14});  // 10 x (1 + 256 x 2)
  // The last two bytes of the request make address, count and check add up to zero in 16 bits:
  // 0x0100 + 0x000A + 0xFEF6 = 0x10000.
  script->Expect({0x23, 0x01, 0x00, 0x00, 0x0A, 0xFE, 0xF6}).Answer(reply);
  Bytes buffer(20);
  EXPECT_EQ(d.TransferBlock(buffer.data(), "D", 0x0100, TMeasDeviceRoot::kRead, 10), 20);
  EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + 2)), "02 01");

  // A wrong check word fails the transfer.
  reply[reply.size() - 1] = 0x15;
  script->Expect({0x23, 0x01, 0x00, 0x00, 0x0A, 0xFE, 0xF6}).Answer(reply);
  EXPECT_EQ(d.TransferBlock(buffer.data(), "D", 0x0100, TMeasDeviceRoot::kRead, 10), 0);
  EXPECT_EQ(d.ErrorCode, 34);
}

TEST_F(MeasDeviceTest, CheckedProgramWriteSetsWriteAndProgramBits)
{
  TMeasDevice& d = OnScript(108);
  // A = 0xC100, N = 1, C = -(A + N); the word goes out as b0 b1 0 b2.
  Expect("> 23 C1 00 00 01 3E FF\n< 00 00\n> AA BB 00 CC\n< 87 AB\n");
  // The final answer is the sum of the data sent, low byte first: 0xAABB + 0x00CC = 0xAB87.
  Bytes word = {0xAA, 0xBB, 0xCC};
  // A write answers the number of words, here 1 for three bytes, whereas the reads above answer
  // bytes.
  EXPECT_EQ(d.TransferBlock(word.data(), "P", 0x0100, TMeasDeviceRoot::kWrite, 1), 1);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(d.ErrorCode, 0);
}

TEST_F(MeasDeviceTest, CounterReplyWithAndWithoutCheck)
{
  TMeasDevice& d = OnScript(108);
  double value = 0;
  Expect("< 01 02 03 04 05\n");
  // With -1 no check word is expected, so just the five counter bytes are read. Any check word on
  // the line would be left there.
  EXPECT_EQ(d.ReadCounterReply(value, -1), 5);
  // The value needs more than 32 bits, lowest byte first; a double holds all 40 bits exactly.
  EXPECT_EQ(value, 0x0504030201 * 1.0);
  // (5 + 0x0201 + 0x0403 + 7) mod 65536 = 0x0610.
  Expect("< 01 02 03 04 05 10 06\n");
  // The second argument enters the sum as its starting value, and the answer now counts the two
  // check bytes too.
  EXPECT_EQ(d.ReadCounterReply(value, 7), 7);
  Expect("< 01 02 03 04 05 11 06\n");
  EXPECT_EQ(d.ReadCounterReply(value, 7), 0);
  EXPECT_EQ(d.ErrorCode, 35);
}

TEST_F(MeasDeviceTest, CounterReplyMissingIsError21)
{
  TMeasDevice& d = OnScript(107);
  double value = 0;
  // Nothing is queued in the script, so the read ends without a single byte.
  EXPECT_EQ(d.ReadCounterReply(value, -1), 0);
  EXPECT_EQ(d.ErrorCode, 21);
}

TEST_F(MeasDeviceTest, HexImageAtLevelZeroIsOneWrite)
{
  TMeasDevice& d = OnScript(100);
  const std::string path = temp.Write("dsp.hex", "@P\n0100\n2A3B4C\n");
  // The load address comes first, then each word behind a byte 33 as low, high and middle byte:
  // 2A3B4C goes out as 4C 2A 3B.
  Expect("> 11 01 00 00 33 4C 2A 3B\n");
  EXPECT_EQ(d.LoadDspImage(path.c_str(), "EXE", 256), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  // The reset word moves past the loaded program: start 0x0100 plus one word.
  EXPECT_EQ(d.ResetWord(), 0x0101);
  EXPECT_EQ(script->WriteSizes(), (std::vector<size_t>{8}));
}

TEST_F(MeasDeviceTest, HexImageLargerThanTheBufferIsRefused)
{
  TMeasDevice& d = OnScript(107);
  const std::string fits = temp.Write("fits.hex", HexImage(std::vector<uint32_t>(1365, 0x123456), 0x100));
  const std::string big = temp.Write("big.hex", HexImage(std::vector<uint32_t>(1366, 0x123456), 0x100));
  EXPECT_EQ(d.LoadDspHexImage(big.c_str()), TMeasDeviceRoot::kImageBadSection);
  // The size is checked before anything is sent, so a refused image does not leave half a program
  // in the device.
  EXPECT_TRUE(script->Written().empty());
  // 1365 words (4095 bytes) still fit; without answers the verify fails.
  EXPECT_NE(d.LoadDspHexImage(fits.c_str()), TMeasDeviceRoot::kImageBadSection);
}

TEST_F(MeasDeviceTest, HexImageErrors)
{
  TMeasDevice& d = OnScript(107);
  EXPECT_EQ(d.LoadDspHexImage(temp.File("missing.hex").c_str()), TMeasDeviceRoot::kImageNotOpened);
  // The address line is not a hex number, which is reported differently from a file that cannot be
  // opened.
  const std::string bad = temp.Write("bad.hex", "@P\nzz\n");
  EXPECT_EQ(d.LoadDspHexImage(bad.c_str()), TMeasDeviceRoot::kImageBadSection);
}

TEST_F(MeasDeviceTest, BinaryImagesByKind)
{
  struct Case {
    const char* kind;
    std::string bytes;
    const char* sent;
  };
  const std::vector<uint32_t> words = {0x112233, 0x445566};
  const Case cases[] = {
      // g2 g0 g1 of each group, first word first.
      {"BIN", BinaryImage(words), "11 01 00 33 33 11 22 33 66 44 55"},
      // Last group of the file first, unscrambled.
      {"BIT", BitImage(words), "11 01 00 33 33 11 22 33 66 44 55"},
  };
  for (const Case& c : cases) {
    TMeasDevice& d = OnScript(107);
    const std::string path = temp.Write(std::string("dsp.") + c.kind, c.bytes);
    EXPECT_EQ(d.LoadDspImage(path.c_str(), c.kind, 256), 0) << c.kind;
    EXPECT_EQ(Hex(script->Written()), c.sent) << c.kind;
    EXPECT_EQ(d.ResetWord(), 258) << c.kind;
    // The port has to go before its driver, and both before the next OnScript() sets up the same
    // name again.
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

TEST_F(MeasDeviceTest, BitImageSendsTheSecondGroupFirst)
{
  TMeasDevice& d = OnScript(107);
  // Written out by hand and not by BitImage, so an error shared by writer and loader would show.
  // 0x06 XOR 0xA5 is 0xA3, the first data byte sent.
  const std::string bytes = {'\x01', '\x02', '\x03', '\x04', '\x05', '\x06'};
  const std::string path = temp.Write("six.bit", bytes);
  EXPECT_EQ(d.LoadDspImage(path.c_str(), "BIT", 256), 0);
  // Bytes 3..5 unscrambled as (g2, g0, g1), then bytes 0..2.
  EXPECT_EQ(Hex(script->Written()), "11 01 00 33 A3 A1 A0 33 A6 A4 A7");
}

TEST_F(MeasDeviceTest, BinaryImageOfLessThanOneWordLoadsNothing)
{
  TMeasDevice& d = OnScript(107);
  const std::string path = temp.Write("two.bin", "\x01\x02");
  // Two bytes hold no whole word: nothing to send, nothing short.
  EXPECT_EQ(d.LoadDspImage(path.c_str(), "BIN", 256), 0);
  // No word was loaded, so the reset word stays at the start address.
  EXPECT_EQ(d.ResetWord(), 256);
}

// Lays out a record as a two-character mark, the CRC high byte first, the text, and zeros up to
// the size. The CRC covers the text alone, so neither mark nor padding affects it. A text longer
// than size - 4 would be cut by the resize.
std::string DescriptionMemory(const std::string& text, bool goodMark, bool goodCrc, size_t size)
{
  uint16_t crc = Crc16Xmodem(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!goodCrc)
    crc ^= 1;
  std::string m = goodMark ? "00" : "0X";
  m.push_back(static_cast<char>(crc >> 8));
  m.push_back(static_cast<char>(crc & 0xFF));
  m += text;
  m.resize(size, '\0');
  return m;
}

TEST_F(MeasDeviceTest, DescriptionRecordChecks)
{
  struct Case {
    bool mark;
    bool crc;
    int32_t result;
  };
  const std::string text = "MFID=OR-720\nMN=720\n";
  for (const Case c : {Case{true, true, 512}, Case{false, true, -1}, Case{true, false, 0}}) {
    TMeasDevice& d = OnScript(107);
    const std::string m = DescriptionMemory(text, c.mark, c.crc, 512);
    // The two bytes after the command are the offset, high byte first, and at this level it moves
    // on by 256.
    script->Expect({0x28, 0x00, 0x00}).Answer(Bytes(m.begin(), m.begin() + 256));
    script->Expect({0x28, 0x01, 0x00}).Answer(Bytes(m.begin() + 256, m.end()));
    TString read;
    // 512 is the length read and not that of the text; -1 means the mark is missing and 0 that the
    // CRC does not match.
    EXPECT_EQ(d.ReadMemoryRecord(2, read), c.result);
    if (c.result > 0) {
      EXPECT_STREQ(read.c_str(), text.c_str());
    }
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }
}

TEST_F(MeasDeviceTest, DescriptionRecordContinuesInSixtyFourByteChunks)
{
  TMeasDevice& d = OnScript(108);
  std::string text;
  // Each line has 12 characters, so the text is 120 long and 124 with mark and CRC. Two chunks of
  // 64 hold that, and the rest of the 192 bytes needs no request.
  for (int i = 0; i < 10; ++i)
    text += "KEY" + std::to_string(i) + "=123456\n";  // 100 characters
  const std::string m = DescriptionMemory(text, true, true, 192);
  // Record 1 starts at offset 0xA000 here, and the next chunk follows at 0xA040.
  script->Expect({0x28, 0xA0, 0x00}).Answer(Bytes(m.begin(), m.begin() + 64));
  script->Expect({0x28, 0xA0, 0x40}).Answer(Bytes(m.begin() + 64, m.begin() + 128));
  TString read;
  EXPECT_GT(d.ReadMemoryRecord(1, read), 0);
  EXPECT_STREQ(read.c_str(), text.c_str());
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

TEST_F(MeasDeviceTest, FirmwareTextWithoutMarkIsEmpty)
{
  TMeasDevice& d = OnScript(107);
  // 47 blocks of 21 words from 1024 without any "MFID".
  for (int i = 0; i < 47; ++i) {
    // 21 words are 63 bytes. The last block starts at 1024 + 21 x 46 = 1990, so the search ends
    // before word 2011.
    const uint16_t a = static_cast<uint16_t>(1024 + 21 * i);
    // Every word begins with an M, so matching the first letter alone would wrongly find a mark.
    script->Expect({0x20, 0x01, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a & 0xFF), 0x00, 21})
        .Answer(Repeat({'M', 'X', '$'}, 21));
  }
  // Left uninitialised, so the empty string below shows that the terminator is written even when
  // nothing is found.
  char text[512];
  EXPECT_EQ(d.ReadFirmwareText(text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(script->Complete()) << script->Failure();
}

}  // namespace
