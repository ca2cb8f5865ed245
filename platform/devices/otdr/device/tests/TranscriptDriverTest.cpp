// The scripted stand-in for "OTD1:".
#include <gtest/gtest.h>

#include <windows.h>

#include "otdr/device/TranscriptDriver.h"
#include "standin/clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Plays scripted dialogues against a driver registered as "OTD1:", using the same Win32 calls a
// real client would make. A test queues expected bytes and answers on driver_, writes and reads
// through handle_, then asks driver_ what was matched, failed or recorded. The clock is manual, so
// read timeouts pass in simulated time. SetUp must register the driver before opening the handle,
// and TearDown closes the handle before removing the driver.
class Transcript : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::SetClock(clock_);
    driver_ = RegisterTranscriptDriver();
    ASSERT_TRUE(driver_);
    handle_ = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override
  {
    CloseHandle(handle_);
    win::UnregisterStreamDriver(u"OTD1:");
    win::SetClock(nullptr);
  }
  void Write(const Bytes& b)
  {
    DWORD w = 0;
    ASSERT_TRUE(WriteFile(handle_, b.data(), static_cast<DWORD>(b.size()), &w, nullptr));
  }
  Bytes Read(size_t n)
  {
    Bytes b(n);
    DWORD r = 0;
    EXPECT_TRUE(ReadFile(handle_, b.data(), static_cast<DWORD>(n), &r, nullptr));
    // A timed-out read still succeeds but with zero bytes, so the result is cut to what arrived.
    b.resize(r);
    return b;
  }

  std::shared_ptr<win::ManualClock> clock_ = std::make_shared<win::ManualClock>();
  std::shared_ptr<TranscriptDriver> driver_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST_F(Transcript, AnswersFollowTheirExpectationsWhateverTheChunks)
{
  std::string error;
  ASSERT_TRUE(driver_->AddScript("# identification\n> 80\n< 21\n> 85 08\n> 41\n< 07 07\n", error)) << error;
  Write({0x80});
  EXPECT_EQ(Read(4), Bytes{0x21});
  Write({0x85});
  EXPECT_TRUE(Read(1).empty()) << "no answer before the expected bytes are complete";
  Write({0x08, 0x41});
  EXPECT_EQ(Read(4), (Bytes{0x07, 0x07}));
  EXPECT_TRUE(driver_->Complete());
  // Matching runs over the joined bytes, so 85 | 08 41 meets a script split as 85 08 | 41, yet
  // each call's own size is kept.
  EXPECT_EQ(driver_->WriteSizes(), (std::vector<size_t>{1, 1, 2}));
  EXPECT_EQ(driver_->ReadRequests(), (std::vector<size_t>{4, 1, 4}));
}

TEST_F(Transcript, FirstDifferenceIsReportedAndStopsTheScript)
{
  driver_->Expect({0x85, 0x08, 0x41}).Answer({0x07});
  Write({0x85, 0x08, 0x42});
  EXPECT_TRUE(driver_->Failed());
  // Positions count from 0: 42 is the third byte written. The byte number runs over the whole
  // script, the offset within the step.
  EXPECT_EQ(driver_->Failure(), "byte 2: expected 41, written 42 (step 1, offset 2)");
  uint64_t before = clock_->TickMs();
  EXPECT_TRUE(Read(1).empty());
  // The failed script gives no more answers, so the read waits out its full timeout on the manual
  // clock.
  EXPECT_EQ(clock_->TickMs() - before, TranscriptDriver::kReadTimeoutMs);
  EXPECT_FALSE(driver_->Complete());
}

TEST_F(Transcript, BytesBeyondTheScriptAndUnreadAnswersAreNotComplete)
{
  driver_->Expect({0x08}).Answer({0x6B});
  Write({0x08});
  EXPECT_FALSE(driver_->Complete()) << "the answer is still unread";
  EXPECT_EQ(Read(1), Bytes{0x6B});
  EXPECT_TRUE(driver_->Complete());
  Write({0x09});
  // The earlier 08 was byte 0, so the surplus byte is number 1.
  EXPECT_EQ(driver_->Failure(), "byte 1: 09 written after the end of the script");
}

TEST_F(Transcript, ControlsAreRecordedAndBadScriptsRefused)
{
  DWORD returned = 0;
  DeviceIoControl(handle_, 0x8001200B, nullptr, 0, nullptr, 0, &returned, nullptr);
  EXPECT_EQ(driver_->Controls(), std::vector<DWORD>{0x8001200B});
  std::string error;
  EXPECT_FALSE(driver_->AddScript("> 80\n= 21\n", error));
  EXPECT_EQ(error, "line 2: a step begins with > or <");
  EXPECT_FALSE(driver_->AddScript("> 1FF\n", error));
  EXPECT_EQ(error, "line 1: bad byte 1FF");
}

}  // namespace
