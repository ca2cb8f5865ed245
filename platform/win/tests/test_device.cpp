/*
 * Runs CreateFileW, ReadFile, WriteFile and DeviceIoControl against an in-memory driver to pin
 * down how named stream devices behave. A test registers the driver under a name and opens it;
 * calls on the handle then end in the object the driver made for that open. Bytes and totals
 * belong to one open, while the counters are shared by the opens of a driver, so a test can tell
 * which calls got through. The fixture gives each test its own machine root and takes registered
 * names back afterwards, since a name can be held only once in the process.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <windows.h>

#include "standin/path.h"
#include "standin/text.h"

namespace fs = std::filesystem;

namespace {

// CTL_CODE packs the device type from bit 16, the access from bit 14, the function from bit 2 and
// the method into the lowest two bits. This one is 0x80010000 + (0x801 << 2) = 0x80012004.
#define IOCTL_TST_WRITTEN CTL_CODE(0x8001, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TST_ADD CTL_CODE(0x8001, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_TST_MODE_IN_PLACE CTL_CODE(0x8001, 0x803, METHOD_NEITHER, FILE_ANY_ACCESS)

// Counters of a test driver, shared by its opens.
struct Counters {
  std::atomic<int> opens{0};
  std::atomic<int> closes{0};
  std::atomic<int> controls{0};
};

// An open of the echo driver: what it is written it gives back to reads,
// which wait for bytes at most the driver's read time-out.
class EchoOpen : public win::DeviceOpen {
public:
  EchoOpen(std::shared_ptr<Counters> counters, int readTimeoutMs)
      : counters_(std::move(counters)), readTimeoutMs_(readTimeoutMs)
  {
    // Counted here rather than in the driver's Open, so a refused open, which builds no object,
    // leaves the count alone.
    ++counters_->opens;
  }
  ~EchoOpen() override { ++counters_->closes; }

  // Waits until a byte is there or the time-out passes, then hands over what it has up to toRead.
  // A short or empty read is a success: with "ping" stored, reads of 3 and 8 bytes give 3, then 1,
  // and the next gives 0 after the wait.
  BOOL Read(void* buffer, DWORD toRead, DWORD* read, DWORD&) override
  {
    std::unique_lock guard(lock_);
    // The predicate is checked under the lock before and after sleeping, so bytes written before
    // the read are not missed and a spurious wake does not end the wait.
    arrived_.wait_for(guard, std::chrono::milliseconds(readTimeoutMs_), [&] { return !bytes_.empty(); });
    DWORD n = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (n < toRead && !bytes_.empty()) {
      out[n++] = bytes_.front();
      bytes_.pop_front();
    }
    *read = n;
    return TRUE;
  }

  BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, DWORD&) override
  {
    {
      std::lock_guard guard(lock_);
      auto* in = static_cast<const uint8_t*>(buffer);
      bytes_.insert(bytes_.end(), in, in + toWrite);
      // Counts bytes ever written through this open; reads do not lower it, and it wraps at 2^32.
      total_ += toWrite;
    }
    arrived_.notify_all();
    *written = toWrite;
    return TRUE;
  }

  // A FALSE return comes with a code in error, which the caller of DeviceIoControl finds as the
  // last error. Sizes are checked before a block is touched, and memcpy is used since the caller's
  // blocks need not be aligned for a DWORD.
  BOOL IoControl(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned, DWORD& error) override
  {
    ++counters_->controls;
    switch (code) {
    case IOCTL_TST_WRITTEN: {
      if (!out || outSize < 4) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
      }
      std::lock_guard guard(lock_);
      std::memcpy(out, &total_, 4);
      *returned = 4;
      return TRUE;
    }
    case IOCTL_TST_ADD: {
      if (!in || inSize != 8) {
        error = ERROR_INVALID_PARAMETER;
        return FALSE;
      }
      if (!out || outSize < 4) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return FALSE;
      }
      DWORD a, b;
      std::memcpy(&a, in, 4);
      std::memcpy(&b, static_cast<uint8_t*>(in) + 4, 4);
      DWORD sum = a + b;
      std::memcpy(out, &sum, 4);
      *returned = 4;
      return TRUE;
    }
    case IOCTL_TST_MODE_IN_PLACE: {
      // Answers in the caller's input block, as some of the instrument's
      // drivers do.
      if (!in || inSize < 4) {
        error = ERROR_INVALID_PARAMETER;
        return FALSE;
      }
      DWORD mode = 7;
      // The returned count is left alone here, as nothing goes to the output block; the test
      // expects the caller to see 0.
      std::memcpy(in, &mode, 4);
      return TRUE;
    }
    default:
      return win::DeviceOpen::IoControl(code, in, inSize, out, outSize, returned, error);
    }
  }

private:
  std::shared_ptr<Counters> counters_;
  const int readTimeoutMs_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<uint8_t> bytes_;
  DWORD total_ = 0;
};

class EchoDriver : public win::StreamDriver {
public:
  explicit EchoDriver(int readTimeoutMs = 20, bool exclusive = false, DWORD heldError = ERROR_SHARING_VIOLATION)
      : readTimeoutMs_(readTimeoutMs), exclusive_(exclusive), heldError_(heldError)
  {}

  std::unique_ptr<win::DeviceOpen> Open(DWORD, DWORD, DWORD& error) override
  {
    if (refuseWith != ERROR_SUCCESS) {
      error = refuseWith;
      return nullptr;
    }
    return std::make_unique<EchoOpen>(counters, readTimeoutMs_);
  }
  // The driver only states the rule; the holding itself is done by the code that calls it, which
  // answers a second open with HeldError without calling Open.
  bool Exclusive() const override { return exclusive_; }
  DWORD HeldError() const override { return heldError_; }

  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
  DWORD refuseWith = ERROR_SUCCESS;

private:
  const int readTimeoutMs_;
  const bool exclusive_;
  const DWORD heldError_;
};

class Device : public ::testing::Test {
protected:
  void SetUp() override
  {
    oldRoot_ = win::MachineRoot();
    // The process id and test name keep runs in parallel apart, and remove_all clears what an
    // earlier run with the same id left.
    root_ = fs::temp_directory_path() / ("win_device_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    win::SetMachineRoot(root_);
  }
  void TearDown() override
  {
    // The names go first, so the next test can register them again, and the old root is back in
    // place before the directory is deleted.
    for (auto name : registered_)
      win::UnregisterStreamDriver(name);
    win::SetMachineRoot(oldRoot_);
    fs::remove_all(root_);
  }

  std::shared_ptr<EchoDriver> Register(std::u16string_view name, std::shared_ptr<EchoDriver> driver)
  {
    EXPECT_TRUE(win::RegisterStreamDriver(name, driver));
    registered_.push_back(name);
    return driver;
  }

  static HANDLE Open(const char16_t* name, DWORD access = GENERIC_READ | GENERIC_WRITE, DWORD share = 0)
  {
    return CreateFileW(name, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  fs::path root_;
  fs::path oldRoot_;
  // Views, not copies: a name passed to Register must live until TearDown, which string literals
  // do.
  std::vector<std::u16string_view> registered_;
};

// Exactly five characters pass: three ASCII letters in either case, one digit and a colon.
// "OTD12:" has a digit too many, "\OTD1:" a leading backslash and "ÖTD1:" a letter outside ASCII.
TEST(DeviceName, ThreeLettersADigitAndAColon)
{
  struct Case {
    std::u16string_view name;
    bool device;
  };
  const Case cases[] = {
      {u"OTD1:", true},  {u"btd0:", true}, {u"CaM9:", true},    {u"COM1:", true},
      {u"OTD1", false},  {u"OTD:", false}, {u"OT1D:", false},   {u"OTD12:", false},
      {u"1TD1:", false}, {u"", false},     {u"\\OTD1:", false}, {u"ÖTD1:", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(win::detail::IsDeviceName(c.name), c.device) << win::Utf16ToUtf8(c.name);
}

TEST_F(Device, RegistrationTakesEachNameOnce)
{
  Register(u"TSA1:", std::make_shared<EchoDriver>());
  // "tsa1:" is the same name in another case, "TSA1" lacks the colon, and a null driver is refused
  // even under a free name.
  EXPECT_FALSE(win::RegisterStreamDriver(u"tsa1:", std::make_shared<EchoDriver>()));
  EXPECT_FALSE(win::RegisterStreamDriver(u"TSA1", std::make_shared<EchoDriver>()));
  EXPECT_FALSE(win::RegisterStreamDriver(u"TSB1:", nullptr));
  EXPECT_FALSE(win::UnregisterStreamDriver(u"TSZ1:"));
}

TEST_F(Device, ReadAndWriteReachTheDriver)
{
  auto driver = Register(u"TST1:", std::make_shared<EchoDriver>());
  HANDLE h = Open(u"tst1:");  // names are matched without regard to case
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver->counters->opens, 1);

  const char message[] = "ping";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, message, 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  char buffer[8] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(h, buffer, 3, &read, nullptr));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(buffer, 3), "pin");
  ASSERT_TRUE(ReadFile(h, buffer, 8, &read, nullptr));
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(buffer[0], 'g');
  // Nothing more: the driver's time-out passes and the read gives 0 bytes.
  read = 99;
  ASSERT_TRUE(ReadFile(h, buffer, 8, &read, nullptr));
  EXPECT_EQ(read, 0u);

  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(driver->counters->closes, 1);
}

TEST_F(Device, AReadWaitsForBytesFromAnotherThread)
{
  // A minute against the writer's 20 ms: a read that ends in good time was woken by the write, not
  // by the time-out.
  Register(u"TSW1:", std::make_shared<EchoDriver>(60000));
  HANDLE h = Open(u"TSW1:");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::thread writer([h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    DWORD written = 0;
    WriteFile(h, "abc", 3, &written, nullptr);
  });
  char buffer[8] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(h, buffer, 8, &read, nullptr));
  writer.join();
  EXPECT_GE(read, 1u);
  EXPECT_EQ(buffer[0], 'a');
  CloseHandle(h);
}

TEST_F(Device, ReadAndWriteNeedTheAccessOfTheOpen)
{
  Register(u"TSR1:", std::make_shared<EchoDriver>());
  HANDLE readOnly = Open(u"TSR1:", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  DWORD count = 5;
  SetLastError(0);
  EXPECT_FALSE(WriteFile(readOnly, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(count, 0u);

  // An open without access still takes control codes.
  HANDLE query = Open(u"TSR1:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(query, INVALID_HANDLE_VALUE);
  char buffer[4];
  SetLastError(0);
  EXPECT_FALSE(ReadFile(query, buffer, 4, &count, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DWORD total = 99;
  EXPECT_TRUE(DeviceIoControl(query, IOCTL_TST_WRITTEN, nullptr, 0, &total, 4, &count, nullptr));
  EXPECT_EQ(total, 0u);
  CloseHandle(readOnly);
  CloseHandle(query);
}

TEST_F(Device, DeviceIoControlDispatchesToTheOpen)
{
  auto driver = Register(u"TSC1:", std::make_shared<EchoDriver>());
  HANDLE h = Open(u"TSC1:");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "12345", 5, &written, nullptr));

  DWORD total = 0, returned = 99;
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_TST_WRITTEN, nullptr, 0, &total, sizeof total, &returned, nullptr));
  EXPECT_EQ(total, 5u);
  EXPECT_EQ(returned, 4u);

  DWORD terms[2] = {40, 2};
  DWORD sum = 0;
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_TST_ADD, terms, sizeof terms, &sum, sizeof sum, &returned, nullptr));
  EXPECT_EQ(sum, 42u);

  uint8_t block[32] = {};
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_TST_MODE_IN_PLACE, block, sizeof block, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(block[0], 7);
  // The count was 4 from the call before and the driver did not set it, so DeviceIoControl itself
  // must clear it.
  EXPECT_EQ(returned, 0u);
  // The returned count may be left out.
  EXPECT_TRUE(DeviceIoControl(h, IOCTL_TST_MODE_IN_PLACE, block, sizeof block, nullptr, 0, nullptr, nullptr));
  // (0x8001 << 16) | (0x802 << 2) | 3 = 0x80010000 + 0x2008 + 3.
  EXPECT_EQ(0x8001200Bu, CTL_CODE(0x8001, 0x802, METHOD_NEITHER, FILE_ANY_ACCESS));

  struct Case {
    const char* what;
    DWORD code;
    void* out;
    DWORD outSize;
    LPOVERLAPPED overlapped;
    DWORD error;
  };
  OVERLAPPED overlapped{};
  uint8_t small[2];
  const Case cases[] = {
      {"short output", IOCTL_TST_WRITTEN, small, sizeof small, nullptr, ERROR_INSUFFICIENT_BUFFER},
      {"no output", IOCTL_TST_WRITTEN, nullptr, 0, nullptr, ERROR_INSUFFICIENT_BUFFER},
      {"unknown code", 0x80019999u, &total, 4, nullptr, ERROR_NOT_SUPPORTED},
      {"overlapped", IOCTL_TST_WRITTEN, &total, 4, &overlapped, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    returned = 99;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, c.code, nullptr, 0, c.out, c.outSize, &returned, c.overlapped)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(returned, 0u) << c.what;
  }
  // Four calls above succeeded (one total, one sum, two in place) and three of the four failing
  // ones got through: 4 + 3 = 7.
  EXPECT_EQ(driver->counters->controls, 7);  // the overlapped call never reached it

  CloseHandle(h);
  SetLastError(0);
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_TST_WRITTEN, nullptr, 0, &total, 4, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Device, ADiskFileIsNoDevice)
{
  std::u16string path = u"\\file.bin";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD returned = 0;
  SetLastError(0);
  EXPECT_FALSE(DeviceIoControl(file, IOCTL_TST_WRITTEN, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(file);
}

TEST_F(Device, TheDesktopDeviceFormNamesTheSameDriver)
{
  auto driver = Register(u"TSD3:", std::make_shared<EchoDriver>());
  HANDLE h = Open(u"\\\\.\\TSD3");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver->counters->opens, 1);
  CloseHandle(h);
  // Not a device name after the prefix: no file of that name is made either.
  SetLastError(0);
  EXPECT_EQ(Open(u"\\\\.\\TSD33"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  SetLastError(0);
  // This name has the right form but no driver, hence another code than the one above.
  EXPECT_EQ(Open(u"\\\\.\\NOP4"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
}

TEST_F(Device, OpensThatFail)
{
  SetLastError(0);
  EXPECT_EQ(Open(u"NOP1:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));

  auto driver = Register(u"TSF1:", std::make_shared<EchoDriver>());
  driver->refuseWith = ERROR_NOT_READY;
  SetLastError(0);
  EXPECT_EQ(Open(u"TSF1:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST_F(Device, UnregisteringStopsNewOpensOnly)
{
  auto driver = std::make_shared<EchoDriver>();
  // Registered directly, as the test takes the name back itself. Another test uses the same name,
  // so it must be free at the end.
  ASSERT_TRUE(win::RegisterStreamDriver(u"TSU1:", driver));
  HANDLE h = Open(u"TSU1:");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(win::UnregisterStreamDriver(u"TSU1:"));
  EXPECT_EQ(Open(u"TSU1:"), INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // The open object outlives the registration and still takes writes until its handle closes.
  EXPECT_TRUE(WriteFile(h, "x", 1, &written, nullptr));
  EXPECT_EQ(written, 1u);
  CloseHandle(h);
  EXPECT_EQ(driver->counters->closes, 1);
}

TEST_F(Device, AnExclusiveDriverOpensOnceAtATime)
{
  auto driver = Register(u"TSX1:", std::make_shared<EchoDriver>(20, true));
  HANDLE first = Open(u"TSX1:");
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // Full sharing does not help: the driver's exclusiveness counts, not the share modes of the
  // opens.
  for (DWORD share : {0u, FILE_SHARE_READ | FILE_SHARE_WRITE}) {
    SetLastError(0);
    EXPECT_EQ(Open(u"tsx1:", GENERIC_READ | GENERIC_WRITE, share), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(driver->counters->opens, 1);  // the driver never saw the refused opens

  // Another machine (root) has a device of its own.
  fs::create_directories(root_ / "other");
  win::SetMachineRoot(root_ / "other");
  HANDLE elsewhere = Open(u"TSX1:");
  EXPECT_NE(elsewhere, INVALID_HANDLE_VALUE);
  CloseHandle(elsewhere);
  win::SetMachineRoot(root_);

  CloseHandle(first);
  HANDLE again = Open(u"TSX1:");
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);

  Register(u"TSY1:", std::make_shared<EchoDriver>(20, true, ERROR_BUSY));
  HANDLE y = Open(u"TSY1:");
  ASSERT_NE(y, INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(Open(u"TSY1:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  CloseHandle(y);
}

TEST_F(Device, AnotherProcessHoldsAnExclusiveDriverUntilItEnds)
{
  Register(u"TSP1:", std::make_shared<EchoDriver>(20, true));
  const fs::path held = root_ / "held";
  std::u16string line = u"win_child holddevice TSP1: \"" + win::Utf8ToUtf16(held.string()) + u"\"";
  std::u16string program = win::ToWindowsPath(fs::path(WIN_CHILD_PATH));
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
  // The file is the sign that the child holds the device. The 10 ms wait paces the loop and also
  // checks the child: WAIT_TIMEOUT means it still runs, anything else ends the test instead of
  // looping for ever.
  while (!fs::exists(held)) {
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10), WAIT_TIMEOUT) << "the child ended early";
  }
  SetLastError(0);
  EXPECT_EQ(Open(u"TSP1:"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  // Killed with the device open: the hold goes with the process.
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 0));
  // Termination is only requested by the call above; the hold is sure to be gone once the process
  // has ended.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  HANDLE h = Open(u"TSP1:");
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

// Another user of the host holding the same device name of the same machine
// root keeps no measurement of this user from opening it.
TEST_F(Device, AnotherUserCannotHoldThisUsersDevice)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to play another user";
  Register(u"TSU1:", std::make_shared<EchoDriver>(20, true));
  const fs::path marks = root_ / "marks";
  fs::create_directories(marks);
  // chmod rather than a creation mode, since the umask would take bits away, and the other user
  // has to write here.
  ASSERT_EQ(chmod(marks.c_str(), 0777), 0);
  const fs::path held = marks / "held";
  const pid_t child = fork();
  if (child == 0) {
    // Groups and group id go before the user id, as giving up root first would take away the right
    // to change them. _exit keeps the child from running the parent's test clean-up.
    if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
      _exit(120);
    // Same machine root as the parent, so both mean the same device; the runtime directory is
    // dropped because it belongs to the parent's user.
    setenv("WIN_ROOT", root_.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    execl(WIN_CHILD_PATH, "win_child", "holddevice", "TSU1:", held.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // At most 500 waits of 10 ms, 5 seconds. waitpid with WNOHANG gives 0 while the child runs;
  // another value means it ended, and the exit status tells where: 120 for the ids, 127 for the
  // exec.
  for (int i = 0; i < 500 && !fs::exists(held); ++i) {
    ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the other user's holder ended: " << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(held));
  HANDLE h = Open(u"TSU1:");
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
}

}  // namespace
