// Serial ports over a pseudo-terminal pair: the port side through the
// Win32 calls, the other end where a simulated instrument would sit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "win/TempMachine.h"
#include "win/error.h"
#include "win/fileapi.h"
#include "win/handle.h"
#include "win/serial.h"
#include "win/sync.h"
#include "win/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the port has n bytes waiting (the pseudo-terminal hands them
// over asynchronously).
bool WaitForInput(HANDLE port, DWORD n)
{
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  COMSTAT stat{};
  while (Clock::now() < deadline) {
    if (ClearCommError(port, nullptr, &stat) && stat.cbInQue >= n)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class SerialLine : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(pty_.IsOpen());
    port_ = CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port_, INVALID_HANDLE_VALUE) << GetLastError();
  }
  void TearDown() override
  {
    if (port_ != INVALID_HANDLE_VALUE)
      CloseHandle(port_);
  }

  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant)
  {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
  }

  std::string ReadPort(DWORD size, DWORD* read = nullptr)
  {
    std::string buffer(size, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(port_, buffer.data(), size, &n, nullptr)) << GetLastError();
    if (read != nullptr)
      *read = n;
    buffer.resize(n);
    return buffer;
  }

  win::testing::TempMachine machine_{win::MachineKind::Desktop, "serial"};
  win::serial::PseudoTerminal pty_{u"COM3"};
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST_F(SerialLine, BytesBothWays)
{
  SetTimeouts(0, 0, 1000);
  const char command[] = "\x80\x01\x02";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(port_, command, 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  char buffer[8] = {};
  ASSERT_EQ(pty_.Read(buffer, 3, 1000), 3u);
  EXPECT_EQ(std::memcmp(buffer, command, 3), 0);

  // Raw bytes, a zero and a line feed included, untouched.
  const std::string answer("\x00\x0a\x0d\xff\x13\x11", 6);
  ASSERT_TRUE(pty_.Write(answer.data(), answer.size()));
  EXPECT_EQ(ReadPort(6), answer);
}

TEST_F(SerialLine, ReadTimeOuts)
{
  // Total limit: nothing comes, the read succeeds with 0 bytes after it.
  SetTimeouts(0, 0, 200);
  auto start = Clock::now();
  DWORD read = 99;
  EXPECT_EQ(ReadPort(4, &read), "");
  EXPECT_EQ(read, 0u);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(180));

  // Some bytes, then quiet: the read ends with what came.
  pty_.Write("ab", 2);
  EXPECT_EQ(ReadPort(10), "ab");

  // Interval limit only: waits for the first byte, ends at the gap.
  SetTimeouts(100, 0, 0);
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pty_.Write("xyz", 3);
  });
  EXPECT_EQ(ReadPort(10), "xyz");
  sender.join();

  // MAXDWORD, 0, 0: what is there now, at once.
  SetTimeouts(MAXDWORD, 0, 0);
  EXPECT_EQ(ReadPort(10), "");
  pty_.Write("q", 1);
  ASSERT_TRUE(WaitForInput(port_, 1));
  EXPECT_EQ(ReadPort(10), "q");

  // MAXDWORD, MAXDWORD, c: the first byte within c, then return.
  SetTimeouts(MAXDWORD, MAXDWORD, 300);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pty_.Write("12", 2);
  });
  const std::string got = ReadPort(10);
  late.join();
  EXPECT_FALSE(got.empty());
  EXPECT_EQ(std::string("12").rfind(got, 0), 0u);

  COMMTIMEOUTS back{};
  ASSERT_TRUE(GetCommTimeouts(port_, &back));
  EXPECT_EQ(back.ReadIntervalTimeout, MAXDWORD);
  EXPECT_EQ(back.ReadTotalTimeoutConstant, 300u);
  COMMTIMEOUTS refused{MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
  EXPECT_FALSE(SetCommTimeouts(port_, &refused));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SerialLine, LineSettingsAndModemLines)
{
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port_, &dcb));
  dcb.BaudRate = 460800;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  DCB back{};
  ASSERT_TRUE(GetCommState(port_, &back));
  EXPECT_EQ(back.BaudRate, 460800u);
  EXPECT_EQ(back.ByteSize, 8);
  win::serial::ModemLines lines;
  ASSERT_TRUE(pty_.Lines(lines));
  EXPECT_FALSE(lines.rts);
  EXPECT_FALSE(lines.dtr);
  const uint32_t raisedBefore = lines.rtsRaised;

  // The wake-up pulse: RTS on, then off again; the other end counts it.
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  ASSERT_TRUE(pty_.Lines(lines));
  EXPECT_TRUE(lines.rts);
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  ASSERT_TRUE(pty_.Lines(lines));
  EXPECT_FALSE(lines.rts);
  EXPECT_EQ(lines.rtsRaised, raisedBefore + 1);

  EXPECT_TRUE(EscapeCommFunction(port_, SETDTR));
  ASSERT_TRUE(pty_.Lines(lines));
  EXPECT_TRUE(lines.dtr);
  EXPECT_TRUE(EscapeCommFunction(port_, CLRDTR));
  ASSERT_TRUE(pty_.Lines(lines));
  EXPECT_FALSE(lines.dtr);
  EXPECT_FALSE(EscapeCommFunction(port_, 77));

  // Settings the line cannot take are refused and change nothing.
  DCB bad = back;
  bad.BaudRate = 12345;
  EXPECT_FALSE(SetCommState(port_, &bad));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  bad = back;
  bad.ByteSize = 9;
  EXPECT_FALSE(SetCommState(port_, &bad));
  ASSERT_TRUE(GetCommState(port_, &back));
  EXPECT_EQ(back.BaudRate, 460800u);
  EXPECT_TRUE(SetupComm(port_, 8192, 8192));
}

TEST_F(SerialLine, QueuesArePurgedAndCounted)
{
  pty_.Write("hello", 5);
  ASSERT_TRUE(WaitForInput(port_, 5));
  DWORD errors = 1;
  COMSTAT stat{};
  ASSERT_TRUE(ClearCommError(port_, &errors, &stat));
  EXPECT_EQ(errors, 0u);
  EXPECT_EQ(stat.cbInQue, 5u);
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXCLEAR | PURGE_TXCLEAR));
  ASSERT_TRUE(ClearCommError(port_, nullptr, &stat));
  EXPECT_EQ(stat.cbInQue, 0u);
  SetTimeouts(MAXDWORD, 0, 0);
  EXPECT_EQ(ReadPort(5), "");
  EXPECT_FALSE(PurgeComm(port_, 0x100));
}

TEST_F(SerialLine, PortsAreExclusiveAndMapped)
{
  HANDLE second = CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE unmapped = CreateFileW(u"COM8:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(unmapped, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The machine's mapping names the pseudo-terminal, for other processes.
  EXPECT_EQ(win::serial::PortDevice(u"com3:"), pty_.DevicePath());
  EXPECT_FALSE(GetCommState(INVALID_HANDLE_VALUE, nullptr));
}

TEST_F(SerialLine, DefaultConfigurationAppliesOnOpen)
{
  CloseHandle(port_);
  COMMCONFIG config{};
  config.dwSize = sizeof config;
  config.wVersion = 1;
  config.dwProviderSubType = PST_RS232;
  config.dcb.DCBlength = sizeof(DCB);
  config.dcb.BaudRate = 115200;
  config.dcb.ByteSize = 7;
  config.dcb.Parity = EVENPARITY;
  config.dcb.StopBits = ONESTOPBIT;
  ASSERT_TRUE(SetDefaultCommConfigA("\\\\.\\COM3", &config, sizeof config));
  port_ = CreateFileW(u"COM3:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(port_, INVALID_HANDLE_VALUE);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port_, &dcb));
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.Parity, EVENPARITY);
  COMMCONFIG read{};
  DWORD size = sizeof read;
  ASSERT_TRUE(GetDefaultCommConfigA("COM3", &read, &size));
  EXPECT_EQ(read.dcb.BaudRate, 115200u);
  // Put the defaults back for the other tests of this process.
  config.dcb.BaudRate = 9600;
  config.dcb.ByteSize = 8;
  config.dcb.Parity = NOPARITY;
  SetDefaultCommConfigA("COM3", &config, sizeof config);
}

// A reader that waits without a time-out is woken by a stop request.
TEST_F(SerialLine, StoppedReaderIsWoken)
{
  SetTimeouts(0, 0, 0);
  struct Context {
    HANDLE port;
    BOOL ok;
    DWORD error;
    std::atomic<bool> started;
  } context{port_, TRUE, 0, false};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* c = static_cast<Context*>(p);
        c->started = true;
        char byte;
        DWORD n = 0;
        c->ok = ReadFile(c->port, &byte, 1, &n, nullptr);
        c->error = GetLastError();
        return 0;
      },
      &context, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // A stop asked before or during the wait wakes it either way.
  while (!context.started)
    std::this_thread::yield();
  EXPECT_TRUE(TerminateThread(thread, 1));
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_FALSE(context.ok);
  EXPECT_EQ(context.error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

}  // namespace
