/*
 * Checks file time conversions, clocks, sleeps and time zones. The plain FileTime tests need no
 * clock. The TimeTest ones install a clock with win::SetClock or choose a zone through TZ, act
 * through Win32 calls and compare the fields. Clock and zone belong to the process, so the fixture
 * saves TZ beforehand and afterwards restores it and the default clock. Under a manual clock Sleep
 * moves the time on itself; under a virtual clock that depends on which threads have windows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <windows.h>
#include "standin/clock.h"

namespace {

// File times count 100 ns units from 1601. The two moments lie 167 days apart, on either side of
// the change to summer time in the zones used below.
constexpr uint64_t k2021July1Noon = 132696144000000000ull;  // 2021-07-01 12:00 UTC
constexpr uint64_t k2021Jan15Noon = 132551856000000000ull;  // 2021-01-15 12:00 UTC

// Ft and Value split and join the two 32-bit halves: Ft(0x100000000) has high 1 and low 0. Value
// widens the high half before shifting, as a 32-bit value cannot be shifted by 32.
FILETIME Ft(uint64_t v) { return {static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }
uint64_t Value(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// Builds an input record from its fields and leaves wDayOfWeek at 0, whatever the date.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0)
{
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

// Leaves out wDayOfWeek, which St does not compute; KnownValues checks it on its own.
void ExpectSame(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
  EXPECT_EQ(a.wYear, b.wYear);
  EXPECT_EQ(a.wMonth, b.wMonth);
  EXPECT_EQ(a.wDay, b.wDay);
  EXPECT_EQ(a.wHour, b.wHour);
  EXPECT_EQ(a.wMinute, b.wMinute);
  EXPECT_EQ(a.wSecond, b.wSecond);
  EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

// Each test runs under its own time zone and a manual clock, and leaves the
// process as it found it.
class TimeTest : public testing::Test {
protected:
  void SetUp() override
  {
    const char* tz = std::getenv("TZ");
    // Copied, because a later setenv may invalidate the pointer from getenv. Null means TZ was
    // unset, which differs from set but empty.
    savedTz_ = tz ? std::make_unique<std::string>(tz) : nullptr;
  }
  void TearDown() override
  {
    // Null brings back the host's clock and drops any offset made by SetSystemTime.
    win::SetClock(nullptr);
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    // The C library takes up the restored TZ only when told to.
    tzset();
  }
  // Installs a clock that starts at utc, in file time units, and ticks, in milliseconds. The
  // caller gets the same object and can move it with Advance.
  std::shared_ptr<win::ManualClock> UseManualClock(uint64_t utc, uint64_t ticks = 0)
  {
    auto clock = std::make_shared<win::ManualClock>(utc, ticks);
    win::SetClock(clock);
    return clock;
  }
  // setenv alone is not enough; tzset makes the C library read the new zone.
  static void UseZone(const char* tz)
  {
    setenv("TZ", tz, 1);
    tzset();
  }

private:
  std::unique_ptr<std::string> savedTz_;
};

// Fixed pairs checked in both directions. Days count from Sunday as 0, so 1601-01-01, a Monday,
// gives 1. The inputs carry 0 there, so SystemTimeToFileTime has to work from the date alone.
TEST(FileTime, KnownValues)
{
  struct Row {
    uint64_t ft;
    SYSTEMTIME st;
    WORD dayOfWeek;
  };
  const Row rows[] = {
      {0, St(1601, 1, 1), 1},
      {116444736000000000ull, St(1970, 1, 1), 4},
      {125911584000000000ull, St(2000, 1, 1), 6},
      {132274532967890000ull, St(2020, 2, 29, 12, 34, 56, 789), 6},
      {2650467743999990000ull, St(9999, 12, 31, 23, 59, 59, 999), 5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.st.wYear);
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&row.st, &ft));
    EXPECT_EQ(Value(ft), row.ft);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    ExpectSame(back, row.st);
    EXPECT_EQ(back.wDayOfWeek, row.dayOfWeek);
  }
}

TEST(FileTime, RoundTripAcrossTheRange)
{
  // Steps of a prime number of milliseconds reach every field value.
  const uint64_t step = 10007ull * 86400 * 10000000 + 3600ull * 10000000 * 7 + 12345 * 10000 + 1234;
  // The bound stays below the top bit, which FileTimeToSystemTime rejects.
  for (uint64_t v = 0; v < 0x7FFF000000000000ull; v += step) {
    FILETIME ft = Ft(v);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    FILETIME back{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
    // The first step ends in 1234 units of 100 ns, less than the 10000 in a millisecond, so the
    // value comes back 1234 lower.
    ASSERT_EQ(Value(back), v - v % 10000) << v;  // below a millisecond is dropped
  }
  // The last year accepted; 30828 is among the rejected values below.
  SYSTEMTIME last = St(30827, 12, 31, 23, 59, 59, 999);
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&last, &ft));
}

// Each row breaks a single limit by the smallest amount, such as hour 24 or 31 April. 1900 is no
// leap year because it divides by 100 but not by 400, while 2000 is one and passes below.
TEST(FileTime, InvalidValuesAreRejected)
{
  const SYSTEMTIME bad[] = {
      St(1600, 12, 31),   St(30828, 1, 1),       St(2021, 0, 1),           St(2021, 13, 1),
      St(2021, 1, 0),     St(2021, 4, 31),       St(2019, 2, 29),          St(1900, 2, 29),
      St(2021, 1, 1, 24), St(2021, 1, 1, 0, 60), St(2021, 1, 1, 0, 0, 60), St(2021, 1, 1, 0, 0, 0, 1000),
  };
  for (const auto& st : bad) {
    SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                                    << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
    // Marker values: a rejected conversion must leave the output alone.
    FILETIME ft{123, 456};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ft.dwLowDateTime, 123u);
    SetLastError(0);
    // The setters must turn away the same values as the conversion.
    EXPECT_FALSE(SetSystemTime(&st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetLocalTime(&st));
  }
  SYSTEMTIME leap = St(2000, 2, 29);
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));

  // With the top bit set the value is negative as a signed 64-bit number and has no date.
  FILETIME negative{0, 0x80000000u};
  SYSTEMTIME st{};
  SetLastError(0);
  EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FileTime, Compare)
{
  // a has the larger high half and b the larger low half, so comparing the low halves first would
  // give the wrong order.
  FILETIME a = Ft(0x100000000ull), b = Ft(0xFFFFFFFFull), c = Ft(0x100000000ull);
  EXPECT_EQ(CompareFileTime(&a, &b), 1);
  EXPECT_EQ(CompareFileTime(&b, &a), -1);
  EXPECT_EQ(CompareFileTime(&a, &c), 0);
}

TEST(FileTime, DosDateAndTime)
{
  SYSTEMTIME st = St(2021, 7, 1, 14, 30, 59);
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  WORD date = 0, time = 0;
  ASSERT_TRUE(FileTimeToDosDateTime(&ft, &date, &time));
  // The year is stored from 1980, so 2021 becomes 41, above 4 bits of month and 5 of day.
  EXPECT_EQ(date, (41 << 9) | (7 << 5) | 1);
  // Seconds are stored halved: 59 becomes 29, which reads back as 58, one second short of the
  // input.
  EXPECT_EQ(time, (14 << 11) | (30 << 5) | 29);
  FILETIME back{};
  ASSERT_TRUE(DosDateTimeToFileTime(date, time, &back));
  EXPECT_EQ(Value(back), Value(ft) - 10000000ull);  // two-second steps

  // DOS dates begin in 1980, so the last second of 1979 has no encoding.
  SYSTEMTIME early = St(1979, 12, 31, 23, 59, 59);
  ASSERT_TRUE(SystemTimeToFileTime(&early, &ft));
  SetLastError(0);
  EXPECT_FALSE(FileTimeToDosDateTime(&ft, &date, &time));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DosDateTimeToFileTime((41 << 9) | (2 << 5) | 30, 0, &back));  // 30 February
}

TEST_F(TimeTest, ManualClockDrivesTicksAndSleep)
{
  auto clock = UseManualClock(k2021July1Noon, 1000);
  EXPECT_EQ(GetTickCount(), 1000u);
  // 1000 ticks become 1250, and the date moves by the same 250 ms.
  Sleep(250);  // returns at once, the clock moved on
  EXPECT_EQ(GetTickCount(), 1250u);
  EXPECT_EQ(GetTickCount64(), 1250u);
  SYSTEMTIME st{};
  GetSystemTime(&st);
  ExpectSame(st, St(2021, 7, 1, 12, 0, 0, 250));

  LARGE_INTEGER freq{}, before{}, after{};
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  clock->Advance(40);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  // Counter units depend on the frequency, so the difference is turned into milliseconds,
  // multiplying first to keep precision.
  EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / freq.QuadPart, 40);

  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  // 250 ms from the sleep and 40 from Advance, at 10000 units each.
  EXPECT_EQ(Value(ft), k2021July1Noon + 290 * 10000ull);
}

// winrun's program time: a worker's sleep moves nothing on and ends once the
// time has passed its end; a thread with windows moves the time on itself.
TEST_F(TimeTest, VirtualClockLetsOnlyThreadsWithWindowsMoveTheTimeOn)
{
  auto clock = std::make_shared<win::VirtualClock>(k2021July1Noon, 1000);
  win::SetClock(clock);
  // The program's windows, on a thread of their own for as long as the test.
  std::promise<void> windowsEnd;
  // The worker must not sleep before the windows thread has registered, or its sleep would move
  // the time on itself.
  std::promise<void> windowsShown;
  std::thread windows([&] {
    win::SetThreadHasWindows();
    windowsShown.set_value();
    windowsEnd.get_future().wait();
  });
  windowsShown.get_future().wait();
  std::atomic<bool> woke{false};
  std::thread worker([&] {
    Sleep(60000);
    woke = true;
  });
  // Real time, to let the worker reach its sleep; program time must stand still meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(woke.load());
  EXPECT_EQ(GetTickCount(), 1000u);
  // Takes the ticks from 1000 to 61000, where the worker's sleep ends.
  clock->Advance(60000);
  worker.join();
  EXPECT_EQ(GetTickCount(), 61000u);
  // A thread with windows moves the time on by its own sleep, so 61000 becomes 61250 with no
  // Advance.
  std::thread([] {
    win::SetThreadHasWindows();
    Sleep(250);
  }).join();
  EXPECT_EQ(GetTickCount(), 61250u);
  // Must come before the join, as the windows thread waits for it.
  windowsEnd.set_value();
  windows.join();
}

// Before the program's first window (or after its last) nothing else moves
// the time on: a sleep moves it on itself, as a start-up that waits for the
// device's answers in sleeps.
TEST_F(TimeTest, VirtualClockWithoutWindowsLetsEverySleepMoveTheTimeOn)
{
  auto clock = std::make_shared<win::VirtualClock>(k2021July1Noon, 1000);
  win::SetClock(clock);
  // No thread has windows, so the sleep adds its 60000 to the 1000 ticks and the join returns
  // without a minute's real wait.
  std::thread([] { Sleep(60000); }).join();
  EXPECT_EQ(GetTickCount(), 61000u);
}

TEST_F(TimeTest, TickCountWrapsAfter49Days)
{
  // Starts at 0xFFFFFFF5; 20 more give 0x100000009, of which the 32-bit count keeps only 9.
  UseManualClock(k2021July1Noon, 0xFFFFFFFFull - 10);
  Sleep(20);
  EXPECT_EQ(GetTickCount(), 9u);
  EXPECT_EQ(GetTickCount64(), 0x100000009ull);
}

TEST_F(TimeTest, RealClockMovesWithTheHost)
{
  win::SetClock(nullptr);
  ULONGLONG t0 = GetTickCount64();
  Sleep(30);
  // One millisecond of slack allows for ticks rounded to whole milliseconds.
  EXPECT_GE(GetTickCount64() - t0, 29u);
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
}

TEST_F(TimeTest, SetSystemTimeMovesOnlyThisProcess)
{
  win::SetClock(nullptr);
  SYSTEMTIME target = St(2001, 9, 10, 8, 0, 0);
  ASSERT_TRUE(SetSystemTime(&target));
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2001);
  EXPECT_EQ(st.wMonth, 9);
  EXPECT_EQ(st.wDay, 10);
  // Read through the C library, which the Win32 offset must not affect.
  std::time_t host = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&host, &utc);
  EXPECT_GE(utc.tm_year + 1900, 2024);  // the host's clock is untouched

  win::SetClock(nullptr);  // swapping the clock drops the offset
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
}

TEST_F(TimeTest, SetTimeKeepsRunning)
{
  UseZone("MSK-3");
  auto clock = UseManualClock(k2021July1Noon, 500);
  SYSTEMTIME target = St(2030, 5, 6, 7, 8, 9, 100);
  ASSERT_TRUE(SetSystemTime(&target));
  clock->Advance(1500);
  SYSTEMTIME st{};
  GetSystemTime(&st);
  // The 1500 ms turn 7:08:09.100 into 7:08:10.600, so a set time keeps running.
  ExpectSame(st, St(2030, 5, 6, 7, 8, 10, 600));
  // 500 at the start plus 1500, untouched by the jump to 2030.
  EXPECT_EQ(GetTickCount(), 2000u);  // ticks do not jump with the date

  // The zone is three hours ahead, so 10:00 local time is 7:00 UTC.
  SYSTEMTIME local = St(2030, 5, 6, 10, 0, 0);
  ASSERT_TRUE(SetLocalTime(&local));
  GetSystemTime(&st);
  ExpectSame(st, St(2030, 5, 6, 7, 0, 0));
  GetLocalTime(&st);
  ExpectSame(st, local);
}

TEST_F(TimeTest, LocalTimeFollowsTheZone)
{
  struct Row {
    const char* tz;
    uint64_t utc;
    SYSTEMTIME local;
  };
  // In TZ strings the sign is reversed: MSK-3 lies three hours ahead of UTC, EST5 five behind.
  // Noon UTC in the CET zone is 14:00 in July and 13:00 in January.
  const Row rows[] = {
      {"UTC0", k2021July1Noon, St(2021, 7, 1, 12, 0, 0)},
      {"MSK-3", k2021July1Noon, St(2021, 7, 1, 15, 0, 0)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", k2021July1Noon, St(2021, 7, 1, 14, 0, 0)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", k2021Jan15Noon, St(2021, 1, 15, 13, 0, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", k2021Jan15Noon, St(2021, 1, 15, 7, 0, 0)},
      {"<+1030>-10:30", k2021Jan15Noon, St(2021, 1, 15, 22, 30, 0)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tz);
    UseZone(row.tz);
    UseManualClock(row.utc);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    ExpectSame(st, row.local);
  }
}

TEST_F(TimeTest, FileTimeToLocalUsesThePresentBias)
{
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  UseManualClock(k2021July1Noon);  // summer: two hours ahead
  // A January moment converted in July gets July's two hours, 14:00 instead of 13:00: the bias
  // comes from the clock, not from the value. The way back uses the same bias, so the round trip
  // is exact.
  FILETIME winter = Ft(k2021Jan15Noon), local{}, back{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &local));
  EXPECT_EQ(Value(local), k2021Jan15Noon + 2 * 3600 * 10000000ull);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(Value(back), k2021Jan15Noon);

  UseManualClock(k2021Jan15Noon);  // winter: one hour
  ASSERT_TRUE(FileTimeToLocalFileTime(&winter, &local));
  EXPECT_EQ(Value(local), k2021Jan15Noon + 3600 * 10000000ull);
}

TEST_F(TimeTest, TimeZoneInformation)
{
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  UseManualClock(k2021July1Noon);
  TIME_ZONE_INFORMATION tzi{};
  EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_DAYLIGHT);
  // Bias is in minutes and is added to local time to give UTC, hence -60 for a zone one hour
  // ahead. DaylightBias comes on top, making -120 in summer.
  EXPECT_EQ(tzi.Bias, -60);
  EXPECT_EQ(tzi.StandardBias, 0);
  EXPECT_EQ(tzi.DaylightBias, -60);
  EXPECT_EQ(std::u16string(tzi.StandardName), u"CET");
  EXPECT_EQ(std::u16string(tzi.DaylightName), u"CEST");
  // Last Sunday of March at 2:00 standard time, last Sunday of October at
  // 3:00 summer time.
  EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
  EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0);
  // Here wDay counts occurrences of the weekday in the month, and 5 stands for the last one.
  EXPECT_EQ(tzi.DaylightDate.wDay, 5);
  EXPECT_EQ(tzi.DaylightDate.wHour, 2);
  EXPECT_EQ(tzi.StandardDate.wMonth, 10);
  EXPECT_EQ(tzi.StandardDate.wDayOfWeek, 0);
  EXPECT_EQ(tzi.StandardDate.wDay, 5);
  EXPECT_EQ(tzi.StandardDate.wHour, 3);

  UseManualClock(k2021Jan15Noon);
  EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_STANDARD);

  UseZone("EST5EDT,M3.2.0,M11.1.0");
  // The clock is still at January, so standard time applies in this zone too.
  EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_STANDARD);
  EXPECT_EQ(tzi.Bias, 300);
  EXPECT_EQ(tzi.DaylightDate.wMonth, 3);
  // The second Sunday of March and the first of November. The TZ string names no hour, and the
  // default is 2:00.
  EXPECT_EQ(tzi.DaylightDate.wDay, 2);
  EXPECT_EQ(tzi.StandardDate.wMonth, 11);
  EXPECT_EQ(tzi.StandardDate.wDay, 1);
  EXPECT_EQ(tzi.StandardDate.wHour, 2);

  UseZone("MSK-3");
  // A zone without summer time reports UNKNOWN, and a month of 0 marks the change dates as absent.
  EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_UNKNOWN);
  EXPECT_EQ(tzi.Bias, -180);
  EXPECT_EQ(tzi.DaylightBias, 0);
  EXPECT_EQ(tzi.StandardDate.wMonth, 0);
}

}  // namespace
