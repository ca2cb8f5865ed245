// Program and data memory at every protocol level, the firmware text in
// ROM and the description memory.
#include <string>

#include "OtdrHost.h"

namespace {

std::string TextOfLowFirstWords(const Bytes& block)
{
  // Block replies are most significant byte first; the text is packed low,
  // middle, high, so each word reads backwards.
  std::string s;
  for (size_t i = 0; i + 2 < block.size(); i += 3) {
    s += static_cast<char>(block[i + 2]);
    s += static_cast<char>(block[i + 1]);
    s += static_cast<char>(block[i]);
  }
  return s;
}

TEST(OtdrMemory, LevelZeroWordAccessUsesItsByteOrders)
{
  OtdrHost host(PersonalityWithCode(100));
  // A hex image line 2A3B4C at 0100: address, one zero byte, then the word low, high, middle.
  host.Write({0x11, 0x01, 0x00, 0x00, 0x33, 0x4C, 0x2A, 0x3B});
  EXPECT_EQ(host.Device().PmWord(0x0100), 0x2A3B4Cu);
  // Reading answers middle, high, low.
  host.Write({0x11, 0x01, 0x00});
  EXPECT_EQ(host.Exchange({0x23}, 3), (Bytes{0x3B, 0x2A, 0x4C}));
  // DM words are written high, low and read low, high; the address advances.
  host.Write({0x10, 0x00, 0x20, 0x32, 0x12, 0x34, 0x32, 0x56, 0x78});
  host.Write({0x10, 0x00, 0x20});
  EXPECT_EQ(host.Exchange({0x22, 0x22}, 4), (Bytes{0x34, 0x12, 0x78, 0x56}));
}

struct BlockLevel {
  uint8_t code;
};

class OtdrBlocks : public ::testing::TestWithParam<BlockLevel> {};

TEST_P(OtdrBlocks, UncheckedBlocksRoundTripBothMemories)
{
  OtdrHost host(PersonalityWithCode(GetParam().code));
  // PM write: 0x20, PM + write, address 0x0200, 2 words, most significant byte first.
  host.Write({0x20, 0x81, 0x02, 0x00, 0x00, 0x02, 0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC});
  EXPECT_EQ(host.Device().PmWord(0x0200), 0x112233u);
  EXPECT_EQ(host.Device().PmWord(0x0201), 0xAABBCCu);
  EXPECT_EQ(host.Exchange({0x20, 0x01, 0x02, 0x00, 0x00, 0x02}, 6), (Bytes{0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC}));
  host.Write({0x20, 0x80, 0x3F, 0x00, 0x00, 0x01, 0xBE, 0xEF});
  EXPECT_EQ(host.Device().DmWord(0x3F00), 0xBEEF);
  EXPECT_EQ(host.Exchange({0x20, 0x00, 0x3F, 0x00, 0x00, 0x01}, 2), (Bytes{0xBE, 0xEF}));
}

TEST_P(OtdrBlocks, FirmwareTextIsPackedLowByteFirst)
{
  OtdrHost host(PersonalityWithCode(GetParam().code));
  // 21 PM words from the fourth identification word, as the module scans them.
  Bytes block = host.Exchange({0x20, 0x01, 0x04, 0x00, 0x00, 0x15}, 63);
  std::string text = TextOfLowFirstWords(block);
  EXPECT_EQ(text.rfind("MFID=OR-720\r\nSN=SIM0042", 0), 0u) << text;
  EXPECT_NE(text.find("Dly=232\r\n$"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Levels, OtdrBlocks, ::testing::Values(BlockLevel{104}, BlockLevel{107}));

TEST(OtdrMemory, LevelZeroFirmwareTextReadsHighMiddleLowThroughWordReads)
{
  OtdrHost host(PersonalityWithCode(90));
  std::string text;
  for (uint16_t a = 1024; a < 1030; ++a) {
    host.Write({0x11, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a & 0xFF)});
    Bytes b = host.Exchange({0x23}, 3);
    ASSERT_EQ(b.size(), 3u);
    // The module appends b1, b0, b2.
    text += static_cast<char>(b[1]);
    text += static_cast<char>(b[0]);
    text += static_cast<char>(b[2]);
  }
  EXPECT_EQ(text.rfind("MFID=OR-720", 0), 0u) << text;
}

TEST(OtdrMemory, CheckedReadRequestAnswersStatusDataAndSum)
{
  OtdrHost host(PersonalityWithCode(109));
  for (uint16_t i = 0; i < 10; ++i)
    host.Device().SetDmWord(static_cast<uint16_t>(0x0100 + i), static_cast<uint16_t>(0x0102 * (i + 1)));
  // DM 0x0100, 10 words: A + N + C = 0 mod 65536.
  Bytes r = host.Exchange({0x23, 0x01, 0x00, 0x00, 0x0A, 0xFE, 0xF6}, 24);
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 0);
  uint32_t sum = 0;
  for (int i = 0; i < 10; ++i) {
    uint8_t x = r[2 + 2 * i], y = r[3 + 2 * i];
    EXPECT_EQ(256 * x + y, 0x0102 * (i + 1));
    sum += x + 256u * y;
  }
  EXPECT_EQ(Low16(r, 22), sum & 0xFFFF);
}

TEST(OtdrMemory, CheckedPmWriteAnswersStatusThenTheSumOfTheData)
{
  OtdrHost host(PersonalityWithCode(109));
  uint16_t a = 0x8000 | 0x4000 | 0x0300, n = 2;
  auto c = static_cast<uint16_t>(-(a + n));
  Bytes header = {0x23, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a & 0xFF), 0,
                  2,    static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF)};
  EXPECT_EQ(host.Exchange(header, 2), (Bytes{0, 0}));
  // Each PM word b0 b1 b2 goes out as b0, b1, 0, b2.
  Bytes check = host.Exchange({0x12, 0x34, 0x00, 0x56, 0xAB, 0xCD, 0x00, 0xEF}, 2);
  ASSERT_EQ(check.size(), 2u);
  EXPECT_EQ(Low16(check, 0), (256 * 0x12 + 0x34 + 0x56 + 256 * 0xAB + 0xCD + 0xEF) & 0xFFFF);
  EXPECT_EQ(host.Device().PmWord(0x0300), 0x123456u);
  EXPECT_EQ(host.Device().PmWord(0x0301), 0xABCDEFu);
  // Read back: x y z of each word, checked as x + y + 256 z.
  uint16_t ra = 0x4000 | 0x0300;
  auto rc = static_cast<uint16_t>(-(ra + n));
  Bytes r = host.Exchange({0x23, static_cast<uint8_t>(ra >> 8), static_cast<uint8_t>(ra & 0xFF), 0, 2,
                           static_cast<uint8_t>(rc >> 8), static_cast<uint8_t>(rc & 0xFF)},
                          10);
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 8), (Bytes{0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}));
  EXPECT_EQ(Low16(r, 8), (0x12 + 0x34 + 256 * 0x56 + 0xAB + 0xCD + 256 * 0xEF) & 0xFFFF);
}

TEST(OtdrMemory, CheckedRequestWithABadSumIsRefused)
{
  OtdrHost host(PersonalityWithCode(109));
  Bytes write = {0x23, 0xC3, 0x00, 0x00, 0x01, 0x00, 0x00};
  Bytes status = host.Exchange(write, 2);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_NE(256 * status[0] + status[1], 0);
  // No data is expected after a refused write: the next byte is a command.
  EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{109});
  Bytes read = host.Exchange({0x23, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00}, 4);
  ASSERT_EQ(read.size(), 4u);
  EXPECT_NE(256 * read[0] + read[1], 0);
}

TEST(OtdrMemory, InjectedCheckFaultCorruptsTheBlockSum)
{
  OtdrHost host(PersonalityWithCode(109));
  Bytes request = {0x23, 0x01, 0x00, 0x00, 0x0A, 0xFE, 0xF6};
  Bytes good = host.Exchange(request, 24);
  OtdrFaults f;
  f.badChecks = 1;
  host.Device().SetFaults(f);
  Bytes bad = host.Exchange(request, 24);
  ASSERT_EQ(bad.size(), 24u);
  EXPECT_EQ(Bytes(bad.begin(), bad.begin() + 22), Bytes(good.begin(), good.begin() + 22));
  EXPECT_NE(Low16(bad, 22), Low16(good, 22));
}

TEST(OtdrMemory, DescriptionMemoryHoldsTheUnitTextWithItsCrc)
{
  OtdrHost host;
  Bytes r = host.Exchange({'(', 0x00, 0x00}, 256);
  ASSERT_EQ(r.size(), 256u);  // level 2 answers 256 bytes
  EXPECT_EQ(r[0], '0');
  EXPECT_EQ(r[1], '0');
  std::string text(reinterpret_cast<const char*>(r.data() + 4));
  EXPECT_EQ(text.rfind("MFID=OR-720\r\nMN=720\r\n[Unit]", 0), 0u);
  uint16_t crc = Crc16Xmodem(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_EQ(256 * r[2] + r[3], crc);
  EXPECT_EQ(host.Exchange({'!', 0x00, 0x01}, 65).size(), 65u);
}

TEST(OtdrMemory, PagedDescriptionAddressesMapToBytes)
{
  OtdrPersonality p = PersonalityWithCode(109);
  p.unitText = std::string(600, 'a') + "TAIL";
  OtdrHost host(p);
  // Byte 604 of the text lies at memory byte 4 + 600: page 0x200, offset 0x5C.
  uint16_t a = 4 + 600;
  auto w = static_cast<uint16_t>((a & 0xFF) + 2 * (a & 0x700) + 0xA000);
  Bytes r = host.Exchange({'(', static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)}, 64);
  ASSERT_EQ(r.size(), 64u);  // 64 bytes outside level 2
  EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "TAIL");
}

TEST(OtdrMemory, ProgramStartAndIdentity)
{
  OtdrHost host;
  EXPECT_FALSE(host.Device().ProgramStarted());
  host.Write({0x09, 0x01, 0x00});
  EXPECT_TRUE(host.Device().ProgramStarted());
  // The code byte is the same before and after the start.
  EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{107});
  Bytes id = host.Exchange({0xB0}, 8);
  ASSERT_EQ(id.size(), 8u);
  host.Write({0x11, 0x01, 0xAA});
  Bytes word = host.Exchange({0x23}, 3);
  ASSERT_EQ(word.size(), 3u);
  EXPECT_EQ(word[0], id[7]);
}

TEST(OtdrMemory, BinaryImagesLoadWordByWordAtEveryLevelAndStart)
{
  for (uint8_t code : {100, 104, 107, 109}) {
    OtdrHost host(PersonalityWithCode(code));
    // The binary loader: address command, then 0x33 and three bytes a word,
    // each byte written alone; then the start and the code probe.
    host.Write({0x11, 0x01, 0x00});
    for (uint32_t v : {0x123456u, 0xABCDEFu}) {
      host.Write({0x33});
      host.Write({static_cast<uint8_t>(v & 0xFF)});
      host.Write({static_cast<uint8_t>(v >> 16)});
      host.Write({static_cast<uint8_t>((v >> 8) & 0xFF)});
    }
    EXPECT_EQ(host.Device().PmWord(0x0100), 0x123456u) << int(code);
    EXPECT_EQ(host.Device().PmWord(0x0101), 0xABCDEFu) << int(code);
    EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{code});
    host.Write({0x09});
    host.Write({0x01, 0x00});
    EXPECT_EQ(host.Exchange({0x80}, 1), Bytes{0x21});
    EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{code}) << "the same code byte after the start";
    EXPECT_TRUE(host.Device().ProgramStarted());
  }
}

TEST(OtdrMemory, ColdBootRestoresTheRom)
{
  OtdrHost host;
  host.Write({0x20, 0x81, 0x04, 0x00, 0x00, 0x01, 0, 0, 0});
  EXPECT_EQ(host.Device().PmWord(1024), 0u);
  host.Device().ColdBoot();
  EXPECT_NE(host.Device().PmWord(1024), 0u);
}

}  // namespace
