// The instrument's own clock and time zone, kept in its hive.
#include <gtest/gtest.h>

#include <memory>

#include "standin/clock.h"
#include "win/TempMachine.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/timezoneapi.h"

namespace {

// Minutes, seconds and milliseconds stay zero, so the result is the full hour.
SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour)
{
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  return t;
}

// Joins both halves into one 64-bit count of 100 ns units since 1601, the form ManualClock is
// started with. The high half is widened before the shift, because a 32-bit value cannot be
// shifted by 32.
uint64_t Ticks(const SYSTEMTIME& t)
{
  FILETIME f{};
  SystemTimeToFileTime(&t, &f);
  return static_cast<uint64_t>(f.dwHighDateTime) << 32 | f.dwLowDateTime;
}

// Bias is in minutes, with UTC = local + bias: winter is UTC+1, and in summer both biases add up
// to -120, which is UTC+2. With wYear zero, wDay 5 means the last such weekday of the month, and
// the zero wDayOfWeek is Sunday.
TIME_ZONE_INFORMATION CentralEurope()
{
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = -60;
  zone.DaylightBias = -60;
  zone.StandardDate.wMonth = 10;  // last Sunday of October, 03:00
  zone.StandardDate.wDay = 5;
  zone.StandardDate.wHour = 3;
  zone.DaylightDate.wMonth = 3;  // last Sunday of March, 02:00
  zone.DaylightDate.wDay = 5;
  zone.DaylightDate.wHour = 2;
  return zone;
}

class InstrumentClock : public ::testing::Test {
protected:
  void SetUp() override
  {
    win::SetRegistryHive(machine_.Root() / "hive");
    clock_ = std::make_shared<win::ManualClock>(Ticks(Utc(2026, 7, 1, 12)));
    win::SetClock(clock_);
  }
  void TearDown() override
  {
    // TearDown runs before the members are destroyed, so the process-wide clock and hive are reset
    // while machine_ still exists.
    win::SetClock(nullptr);
    win::SetRegistryHive({});
  }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "clock"};
  std::shared_ptr<win::ManualClock> clock_;
};

TEST_F(InstrumentClock, TheStoredZoneGivesLocalTimeAndDaylightState)
{
  const TIME_ZONE_INFORMATION zone = CentralEurope();
  ASSERT_TRUE(SetTimeZoneInformation(&zone));
  // Setting the zone kept the wall clock: bring the UTC time back to noon.
  const SYSTEMTIME noon = Utc(2026, 7, 1, 12);
  ASSERT_TRUE(SetSystemTime(&noon));
  TIME_ZONE_INFORMATION read{};
  EXPECT_EQ(GetTimeZoneInformation(&read), TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(read.Bias, -60);
  SYSTEMTIME local{};
  GetLocalTime(&local);
  // 12:00 UTC plus 120 minutes. The Bias read back above is the base -60, without the daylight
  // part.
  EXPECT_EQ(local.wHour, 14);

  const SYSTEMTIME winter = Utc(2026, 1, 15, 12);
  ASSERT_TRUE(SetSystemTime(&winter));
  EXPECT_EQ(GetTimeZoneInformation(&read), TIME_ZONE_ID_STANDARD);
  GetLocalTime(&local);
  // In January Bias counts alone: 12:00 plus 60 minutes.
  EXPECT_EQ(local.wHour, 13);
  // The last Sunday of March 2026 is the 29th: 01:00 UTC is 03:00 summer time.
  const SYSTEMTIME change = Utc(2026, 3, 29, 1);
  ASSERT_TRUE(SetSystemTime(&change));
  EXPECT_EQ(GetTimeZoneInformation(&read), TIME_ZONE_ID_DAYLIGHT);
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 3);
}

TEST_F(InstrumentClock, ANewZoneKeepsTheWallClockAndTheOffsetIsStored)
{
  TIME_ZONE_INFORMATION moscow{};
  moscow.Bias = -180;
  ASSERT_TRUE(SetTimeZoneInformation(&moscow));
  SYSTEMTIME noon = Utc(2026, 12, 17, 12);
  ASSERT_TRUE(SetLocalTime(&noon));
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  // Noon at UTC+3 is 12 - 3 = 9 in UTC.
  EXPECT_EQ(utc.wHour, 9);

  // All zero: UTC with no change dates. The wall clock stays at 12, so it is UTC that moves, from
  // 9 to 12.
  TIME_ZONE_INFORMATION london{};
  ASSERT_TRUE(SetTimeZoneInformation(&london));
  SYSTEMTIME local{};
  GetLocalTime(&local);
  EXPECT_EQ(local.wHour, 12) << "the instrument's clock runs in local time";
  GetSystemTime(&utc);
  EXPECT_EQ(utc.wHour, 12);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Time", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0;
  // With a null data pointer the query gives the size alone.
  EXPECT_EQ(RegQueryValueExW(key, u"ClockOffset", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExW(key, u"TimeZoneInformation", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(TIME_ZONE_INFORMATION));
  RegCloseKey(key);
}

TEST(DesktopClock, KeepsTheHostsZone)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "clock");
  TIME_ZONE_INFORMATION zone{};
  EXPECT_FALSE(SetTimeZoneInformation(&zone));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
