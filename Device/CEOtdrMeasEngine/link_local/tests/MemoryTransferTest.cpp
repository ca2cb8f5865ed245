// Program and data memory blocks moved through link_local to the simulated
// device at every protocol level, the way the measurement module moves them.
#include <cstring>

#include "LinkLocalLibrary.h"
#include "otdr/device/OtdrDriver.h"

namespace {

// The host side of the memory transfers, written from the protocol as the
// measurement module uses it. Buffers hold words most significant byte
// first for writes and least significant byte first after reads.
class MemoryHost {
public:
  // Keeps a reference, so the port must outlive the host. Level 0 goes through WriteWords and
  // ReadWords, the higher levels through Transfer.
  MemoryHost(TPort& port, int level) : port_(port), level_(level) {}

  // Level 0: address command, then one word command per word.
  bool WriteWords(bool pm, uint16_t address, const std::vector<uint32_t>& words)
  {
    Bytes b = {static_cast<uint8_t>(pm ? 0x11 : 0x10), static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address & 0xFF)};
    for (uint32_t v : words) {
      // A program word goes out low, high, middle: 0x123456 becomes 33 56 12 34. A data word goes
      // high byte first: 0x1234 becomes 32 12 34.
      if (pm)
        b.insert(b.end(), {0x33, static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 16) & 0xFF),
                           static_cast<uint8_t>((v >> 8) & 0xFF)});
      else
        b.insert(b.end(), {0x32, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)});
    }
    return Send(b);
  }
  bool ReadWords(bool pm, uint16_t address, size_t count, std::vector<uint32_t>& out)
  {
    // The address is sent once; the word commands that follow carry none, so the device has to
    // step it after each word.
    if (!Send({static_cast<uint8_t>(pm ? 0x11 : 0x10), static_cast<uint8_t>(address >> 8),
               static_cast<uint8_t>(address & 0xFF)}))
      return false;
    out.clear();
    for (size_t i = 0; i < count; ++i) {
      unsigned char b[3];
      if (!port_.SendByte(pm ? 0x23 : 0x22) || port_.Read(reinterpret_cast<char*>(b), pm ? 3 : 2) == 0)
        return false;
      // A program word arrives middle, high, low, so 34 12 56 is 0x123456; a data word arrives low
      // byte first. After a failure, out keeps the words read so far.
      out.push_back(pm ? b[2] + 256u * b[0] + 65536u * b[1] : b[0] + 256u * b[1]);
    }
    return true;
  }

  // Levels 1..3: one block per call, reads split to the port's block size.
  int Transfer(std::vector<uint8_t>& buffer, bool pm, uint16_t address, bool write, size_t count)
  {
    size_t w = pm ? 3 : 2;
    // The checked level leaves before the split below, so its reads go out as one request whatever
    // the port's block size.
    if (level_ == 3)
      return Checked(buffer, pm, address, write, count);
    int block = port_.GetMaxBlock() ? port_.GetMaxBlock() : 64;
    // Whole words per block: 4096 / 3 gives 1365 program words, 4096 / 2 gives 2048 data words. A
    // port that reports 0 is treated as having 64-byte blocks.
    size_t most = static_cast<size_t>(block) / w;
    if (!write && count > most) {
      int total = 0;
      for (size_t done = 0; done < count; done += most) {
        size_t n = std::min(most, count - done);
        std::vector<uint8_t> part;
        // n never exceeds most, so the inner call takes the single-block path and recursion stops
        // at one level.
        int got = Transfer(part, pm, static_cast<uint16_t>(address + done), false, n);
        if (got == 0)
          return 0;
        // The split path does not resize buffer: the caller must already have made it w * count
        // bytes long. The single-block path below does resize it.
        std::memcpy(buffer.data() + done * w, part.data(), n * w);
        total += got;
      }
      return total;
    }
    // The second byte combines memory and direction: 0x00 and 0x01 read data and program memory,
    // 0x80 and 0x81 write them. The count is in words, not bytes.
    Bytes header = {0x20,
                    static_cast<uint8_t>((pm ? 1 : 0) + (write ? 0x80 : 0)),
                    static_cast<uint8_t>(address >> 8),
                    static_cast<uint8_t>(address & 0xFF),
                    static_cast<uint8_t>(count >> 8),
                    static_cast<uint8_t>(count & 0xFF)};
    if (write) {
      // Header and data leave in a single write, and no acknowledgement is read. Success is
      // therefore 1, while a read returns its byte count.
      header.insert(header.end(), buffer.begin(), buffer.begin() + static_cast<long>(w * count));
      return Send(header) ? 1 : 0;
    }
    buffer.resize(w * count);
    if (!Send(header))
      return 0;
    int got = port_.Read(reinterpret_cast<char*>(buffer.data()), static_cast<int>(w * count));
    // Swapping the outer bytes turns each word from most to least significant byte first; the
    // middle byte of a program word stays put. Nothing is swapped after a failed read.
    for (size_t i = 0; got && i < count; ++i)
      std::swap(buffer[w * i], buffer[w * i + w - 1]);
    return got;
  }

  // Counts replies refused for a nonzero status or a wrong checksum, and also a write whose status
  // word never came. A block read that times out is not counted.
  int checkFailures = 0;

private:
  bool Send(const Bytes& b)
  {
    return port_.Write(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size())) != 0;
  }

  int Checked(std::vector<uint8_t>& buffer, bool pm, uint16_t address, bool write, size_t count)
  {
    size_t w = pm ? 3 : 2;
    // Memory and direction share the address word, so addresses must stay below 0x4000. A program
    // write at 256 sends 0x0100 + 0x4000 + 0x8000 = 0xC100; 16128 is 0x3F00 and still fits.
    auto a = static_cast<uint16_t>(address + (pm ? 0x4000 : 0) + (write ? 0x8000 : 0));
    auto n = static_cast<uint16_t>(count);
    // Makes the three header words add up to 0 modulo 65536. For a read of 16 data words at 100, a
    // + n is 116 and c is 0xFF8C.
    auto c = static_cast<uint16_t>(-(a + n));
    if (!Send({0x23, static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(n >> 8),
               static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c & 0xFF)}))
      return 0;
    uint32_t sum = 0;
    if (!write) {
      // Two status bytes, the words, then two checksum bytes: 16 data words make 36. The return
      // value is this full size, not the data size.
      std::vector<uint8_t> reply(w * count + 4);
      if (port_.Read(reinterpret_cast<char*>(reply.data()), static_cast<int>(reply.size())) == 0)
        return 0;
      buffer.resize(w * count);
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* x = &reply[2 + w * i];
        if (pm) {
          buffer[3 * i] = x[2];
          buffer[3 * i + 1] = x[1];
          buffer[3 * i + 2] = x[0];
          // Reads weight the bytes differently from writes: 12 34 56 adds 0x12 + 0x34 + 0x5600 =
          // 0x5646 here, but 0x1234 + 0x56 = 0x128A when written.
          sum += x[0] + x[1] + 256u * x[2];
        } else {
          buffer[2 * i] = x[1];
          buffer[2 * i + 1] = x[0];
          sum += x[0] + 256u * x[1];
        }
      }
      uint16_t status = static_cast<uint16_t>(256 * reply[0] + reply[1]);
      uint16_t check = static_cast<uint16_t>(reply[w * count + 2] + 256 * reply[w * count + 3]);
      // The status is high byte first, the checksum low byte first. The buffer is already filled
      // at this point, so after a 0 its contents must not be used.
      if (status != 0 || check != (sum & 0xFFFF)) {
        ++checkFailures;
        return 0;
      }
      return static_cast<int>(reply.size());
    }
    uint16_t status = 0xFFFF;
    // The device answers the header before any data is sent, so a refused header stops the
    // transfer here.
    if (!port_.ReadWordBE(status) || status != 0) {
      ++checkFailures;
      return 0;
    }
    Bytes data;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* b = &buffer[w * i];
      if (pm) {
        // The zero pads a program word to two 16-bit halves, b[0] b[1] and 0 b[2], which is what
        // the sum below adds.
        data.insert(data.end(), {b[0], b[1], 0, b[2]});
        sum += 256u * b[0] + b[1] + b[2];
      } else {
        data.insert(data.end(), {b[0], b[1]});
        sum += 256u * b[0] + b[1];
      }
    }
    uint16_t check = 0;
    if (!Send(data) || !port_.ReadWord(check))
      return 0;
    // The sum is kept in 32 bits and cut to 16 for the comparison, as the device's word holds no
    // carry.
    if (check != (sum & 0xFFFF)) {
      ++checkFailures;
      return 0;
    }
    return 1;
  }

  TPort& port_;
  int level_;
};

struct Level {
  uint8_t code;
  int level;
};

// Runs each test once per Level against a device with that code byte. SetUp also identifies the
// device, so a test starts with the handshake done and the code confirmed.
class MemoryTransfer : public ::testing::TestWithParam<Level> {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(lib.Loaded());
    OtdrPersonality p = DefaultOtdrPersonality();
    p.codeByte = GetParam().code;
    device = std::make_shared<OtdrDevice>(p);
    ASSERT_TRUE(RegisterOtdrDevice(device));
    int status = -1;
    port = lib.Connect(status);
    ASSERT_EQ(status, 0);
    auto block = FreshDevInfo();
    ASSERT_EQ(lib.getDevInfo(port.get(), block.data()), 0);
    ASSERT_EQ(block[devinfo::kCodeByte], GetParam().code);
  }
  void TearDown() override
  {
    // The port is closed before its driver is taken away.
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }

  ManualTime time;
  LinkLocalLibrary lib;
  std::shared_ptr<OtdrDevice> device;
  std::unique_ptr<TPort> port;
};

// A linear congruential sequence: the same seed repeats the same words, and unsigned overflow
// wraps by definition. The shift drops the lowest bits, which have the shortest periods.
std::vector<uint32_t> Pattern(size_t n, uint32_t mask, uint32_t seed)
{
  std::vector<uint32_t> v;
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v.push_back((x >> 5) & mask);
  }
  return v;
}

// Most significant byte first, as block writes take them.
std::vector<uint8_t> MsbFirst(const std::vector<uint32_t>& words, size_t w)
{
  std::vector<uint8_t> b;
  for (uint32_t v : words)
    for (size_t k = 0; k < w; ++k)
      b.push_back(static_cast<uint8_t>((v >> (8 * (w - 1 - k))) & 0xFF));
  return b;
}

// The counterpart for reads, which deliver the low byte first: 56 34 12 becomes 0x123456. Trailing
// bytes that do not fill a word are ignored.
std::vector<uint32_t> LsbFirstWords(const std::vector<uint8_t>& b, size_t w)
{
  std::vector<uint32_t> v;
  for (size_t i = 0; i + w <= b.size(); i += w) {
    uint32_t x = 0;
    for (size_t k = 0; k < w; ++k)
      x |= static_cast<uint32_t>(b[i + k]) << (8 * k);
    v.push_back(x);
  }
  return v;
}

TEST_P(MemoryTransfer, ProgramAndDataBlocksArriveAndReadBack)
{
  MemoryHost host(*port, GetParam().level);
  auto pmWords = Pattern(768, 0xFFFFFF, 7);  // an image at PM 256..1023
  auto dmWords = Pattern(43, 0xFFFF, 11);    // a plan image at 16128
  if (GetParam().level == 0) {
    ASSERT_TRUE(host.WriteWords(true, 256, pmWords));
    ASSERT_TRUE(host.WriteWords(false, 16128, dmWords));
    std::vector<uint32_t> back;
    ASSERT_TRUE(host.ReadWords(true, 256, 768, back));
    EXPECT_EQ(back, pmWords);
    ASSERT_TRUE(host.ReadWords(false, 16128, 43, back));
    EXPECT_EQ(back, dmWords);
  } else {
    auto pm = MsbFirst(pmWords, 3);
    auto dm = MsbFirst(dmWords, 2);
    ASSERT_NE(host.Transfer(pm, true, 256, true, 768), 0);
    ASSERT_NE(host.Transfer(dm, false, 16128, true, 43), 0);
    std::vector<uint8_t> back(3 * 768);
    ASSERT_NE(host.Transfer(back, true, 256, false, 768), 0);
    EXPECT_EQ(LsbFirstWords(back, 3), pmWords);
    back.assign(2 * 43, 0);
    ASSERT_NE(host.Transfer(back, false, 16128, false, 43), 0);
    EXPECT_EQ(LsbFirstWords(back, 2), dmWords);
  }
  // Looking into the device's memory catches a byte-order error that writing and reading would
  // otherwise cancel out.
  for (size_t i = 0; i < pmWords.size(); ++i)
    ASSERT_EQ(device->PmWord(static_cast<uint16_t>(256 + i)), pmWords[i]) << i;
  for (size_t i = 0; i < dmWords.size(); ++i)
    ASSERT_EQ(device->DmWord(static_cast<uint16_t>(16128 + i)), dmWords[i]) << i;
}

TEST_P(MemoryTransfer, InjectedFaultsAreDetected)
{
  MemoryHost host(*port, GetParam().level);
  OtdrFaults f;
  f.shortReplies = 1;
  device->SetFaults(f);
  std::vector<uint32_t> words;
  std::vector<uint8_t> back(2 * 16);
  if (GetParam().level == 0)
    EXPECT_FALSE(host.ReadWords(false, 100, 1, words)) << "a short word reply times out";
  else
    EXPECT_EQ(host.Transfer(back, false, 100, false, 16), 0) << "a short block reply times out";
  if (GetParam().level == 3) {
    f = {};
    f.badChecks = 1;
    device->SetFaults(f);
    EXPECT_EQ(host.Transfer(back, false, 100, false, 16), 0);
    // The short reply above ended in a failed read and was not counted, so this is the first check
    // failure.
    EXPECT_EQ(host.checkFailures, 1);
    auto dm = MsbFirst(Pattern(8, 0xFFFF, 3), 2);
    // The earlier fault has been used up by the read and must be set again for the write.
    f.badChecks = 1;
    device->SetFaults(f);
    EXPECT_EQ(host.Transfer(dm, false, 200, true, 8), 0);
    EXPECT_EQ(host.checkFailures, 2);
    EXPECT_NE(host.Transfer(dm, false, 200, true, 8), 0) << "the link recovers by itself";
  }
}

// Ties each code byte to its protocol level and names the runs Level0 to Level3 instead of by
// index.
INSTANTIATE_TEST_SUITE_P(Levels, MemoryTransfer,
                         ::testing::Values(Level{100, 0}, Level{104, 1}, Level{107, 2}, Level{109, 3}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

// Only the unchecked block levels split reads.
class SplitReads : public MemoryTransfer {};

TEST_P(SplitReads, LongReadsAreSplitToThePortBlock)
{
  MemoryHost host(*port, GetParam().level);
  // From i = 255 the product no longer fits in 24 bits, hence the masks in the expectations below.
  for (uint16_t i = 0; i < 3000; ++i)
    device->SetPmWord(static_cast<uint16_t>(2000 + i), 0x010203u * i);
  std::vector<uint8_t> back(3 * 3000);
  // 1365 + 1365 + 270 words.
  EXPECT_EQ(host.Transfer(back, true, 2000, false, 3000), 9000);
  auto words = LsbFirstWords(back, 3);
  // Word 1365 is the first of the second part and 2999 the last of the third, so a wrong address
  // step or copy offset would show.
  EXPECT_EQ(words[1365], (0x010203u * 1365) & 0xFFFFFF);
  EXPECT_EQ(words[2999], (0x010203u * 2999) & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Levels, SplitReads, ::testing::Values(Level{104, 1}, Level{107, 2}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
