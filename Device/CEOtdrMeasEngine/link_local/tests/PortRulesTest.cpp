// The read, write and block-write rules of the local port, against a driver
// that hands out bytes in measured portions.
#include <deque>
#include <mutex>

#include "LinkLocalLibrary.h"
#include "win/device.h"

namespace {

// Serves its bytes in the portions a test sets, and records what was asked.
struct PortionDriver : win::StreamDriver {
  std::mutex lock;
  std::deque<uint8_t> bytes;
  std::deque<size_t> portions;   // largest delivery of each read; none = all
  std::vector<size_t> requests;  // every ReadFile size
  std::vector<size_t> writes;    // every WriteFile size
  std::vector<uint64_t> writeTimes;
  size_t takePerWrite = SIZE_MAX;  // bytes a write takes
  bool failWrites = false;

  struct PortionOpen : win::DeviceOpen {
    explicit PortionOpen(PortionDriver& d) : d(d) {}
    // An empty queue still returns TRUE with 0 bytes, which the port sees as a read that ran dry.
    // Each call uses up one portion; once they are gone, the request size is the limit.
    BOOL Read(void* buffer, DWORD toRead, DWORD* read, DWORD&) override
    {
      std::lock_guard g(d.lock);
      d.requests.push_back(toRead);
      size_t limit = toRead;
      if (!d.portions.empty()) {
        limit = std::min(limit, d.portions.front());
        d.portions.pop_front();
      }
      size_t n = 0;
      auto* out = static_cast<uint8_t*>(buffer);
      while (n < limit && !d.bytes.empty()) {
        out[n++] = d.bytes.front();
        d.bytes.pop_front();
      }
      *read = static_cast<DWORD>(n);
      return TRUE;
    }
    BOOL Write(const void*, DWORD toWrite, DWORD* written, DWORD& error) override
    {
      std::lock_guard g(d.lock);
      // Size and time are recorded before the failure check, so refused writes are listed too.
      d.writes.push_back(toWrite);
      d.writeTimes.push_back(win::GetClock()->TickMs());
      if (d.failWrites) {
        error = ERROR_GEN_FAILURE;
        return FALSE;
      }
      *written = static_cast<DWORD>(std::min<size_t>(toWrite, d.takePerWrite));
      return TRUE;
    }
    // Accepts any control code, so the port's preparation passes while the tests look at reads and
    // writes alone.
    BOOL IoControl(DWORD, void*, DWORD, void*, DWORD, DWORD*, DWORD&) override { return TRUE; }
    PortionDriver& d;
  };
  std::unique_ptr<win::DeviceOpen> Open(DWORD, DWORD, DWORD&) override { return std::make_unique<PortionOpen>(*this); }
  bool Exclusive() const override { return true; }
};

class PortRules : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(lib.Loaded());
    ASSERT_TRUE(win::RegisterStreamDriver(u"OTD1:", driver));
    int status = -1;
    port = lib.Connect(status);
    ASSERT_EQ(status, 0);
  }
  void TearDown() override
  {
    port.reset();
    win::UnregisterStreamDriver(u"OTD1:");
  }
  // The bytes count up from 1, so buffer[i] should be i + 1 and a lost or repeated byte shows.
  // Values wrap after 255.
  void Give(size_t n)
  {
    for (size_t i = 0; i < n; ++i)
      driver->bytes.push_back(static_cast<uint8_t>(i + 1));
  }

  ManualTime time;
  LinkLocalLibrary lib;
  std::shared_ptr<PortionDriver> driver = std::make_shared<PortionDriver>();
  std::unique_ptr<TPort> port;
};

TEST_F(PortRules, LongReadTakesOneByteAloneBeforeEachRemainder)
{
  Give(11);
  driver->portions = {1, 4};  // the first remainder brings only 4 of 10
  char buffer[11] = {};
  EXPECT_EQ(port->Read(buffer, 11), 11);
  // One byte, then 10 asked and 4 delivered, makes 5 of 11. Six are left, so the pattern starts
  // over with 1 and then 5.
  EXPECT_EQ(driver->requests, (std::vector<size_t>{1, 10, 1, 5}));
  EXPECT_EQ(buffer[10], 11);
}

TEST_F(PortRules, TwoByteReadIsOneRequest)
{
  Give(2);
  char buffer[2];
  EXPECT_EQ(port->Read(buffer, 2), 2);
  EXPECT_EQ(driver->requests, (std::vector<size_t>{2}));
}

TEST_F(PortRules, UpToReadReturnsWhatOneRequestBrings)
{
  Give(100);
  driver->portions = {37};
  char buffer[4096];
  // A negative count means "up to": one request is made and its yield returned, even if short.
  // With nothing waiting the result is 0.
  EXPECT_EQ(port->Read(buffer, -4096), 37);
  EXPECT_EQ(driver->requests, (std::vector<size_t>{4096}));
  driver->bytes.clear();
  EXPECT_EQ(port->Read(buffer, -4096), 0);
}

TEST_F(PortRules, ReadThatRunsDryEndsWithNothingButKeepsWhatCame)
{
  Give(3);
  char buffer[8] = {};
  // Three of eight bytes came, yet the result is 0 and not 3, so a caller cannot learn the partial
  // count from it.
  EXPECT_EQ(port->Read(buffer, 8), 0);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[2], 3);
}

TEST_F(PortRules, WordsAndBytesTravelAsTheContractSays)
{
  driver->bytes = {0x51, 0x2A, 0x51, 0x2A, 0x99};
  uint16_t w = 0;
  ASSERT_EQ(port->ReadWord(w), 1);
  // The same bytes 51 2A read as 0x2A51 low byte first and as 0x512A high byte first.
  EXPECT_EQ(w, 0x2A51);
  ASSERT_EQ(port->ReadWordBE(w), 1);
  EXPECT_EQ(w, 0x512A);
  uint8_t b = 0;
  ASSERT_EQ(port->ReadByte(b), 1);
  EXPECT_EQ(b, 0x99);
  EXPECT_EQ(port->ReadByte(b), 0);
  EXPECT_EQ(port->SendWord(0x2A51), 1);
  EXPECT_EQ(driver->writes.back(), 2u);
}

TEST_F(PortRules, PartialWritesAreRepeatedUntilEverythingIsTaken)
{
  driver->takePerWrite = 4;
  char data[10] = {};
  EXPECT_EQ(port->Write(data, 10), 1);
  // Each repeat offers what is left: 10, then 6, then 2, with 4 taken at most each time.
  EXPECT_EQ(driver->writes, (std::vector<size_t>{10, 6, 2}));
  driver->writes.clear();
  EXPECT_EQ(port->Write(data, 0), 1);
  EXPECT_EQ(driver->writes, (std::vector<size_t>{0})) << "a count of 0 makes one empty write";
}

TEST_F(PortRules, FailedWriteKeepsTheOsError)
{
  driver->failWrites = true;
  EXPECT_EQ(port->SendByte(1), 0);
  EXPECT_EQ(port->OsError, static_cast<uint32_t>(ERROR_GEN_FAILURE));
  char data[600] = {};
  EXPECT_EQ(port->WriteByBlocks(data, 600), 0);
}

TEST_F(PortRules, DriverThatTakesNothingEndsTheWrite)
{
  driver->takePerWrite = 0;
  char data[5] = {};
  EXPECT_EQ(port->Write(data, 5), 0);
  // The driver reports success but takes 0 bytes. One such answer ends the call, since repeating
  // it could go on forever; the port sets ERROR_WRITE_FAULT itself.
  EXPECT_EQ(driver->writes.size(), 1u);
  EXPECT_EQ(port->OsError, static_cast<uint32_t>(ERROR_WRITE_FAULT));
}

TEST_F(PortRules, BlockWritePacesEveryBlockIncludingTheLast)
{
  char data[600] = {};
  uint64_t before = time.clock->TickMs();
  EXPECT_EQ(port->WriteByBlocks(data, 600), 1);
  // 600 bytes split into 255 + 255 + 90. A 300 ms pause follows each block, so the call takes 900
  // ms, not the 600 that pauses between blocks would give.
  EXPECT_EQ(driver->writes, (std::vector<size_t>{255, 255, 90}));
  EXPECT_EQ(driver->writeTimes[1] - driver->writeTimes[0], 300u);
  EXPECT_EQ(driver->writeTimes[2] - driver->writeTimes[1], 300u);
  EXPECT_EQ(time.clock->TickMs() - before, 900u);
}

}  // namespace
