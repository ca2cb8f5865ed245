// The settings models of the control-panel programs: the frame's registry
// helpers, the back-light values, the keyboard sliders, the time zones and
// the double tap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BacklightSettings.h"
#include "DoubleTap.h"
#include "KeyRepeatSettings.h"
#include "PanelTestMachine.h"
#include "TimeZones.h"
#include "panelframe/PanelRegKey.h"
#include "panelframe/ResourcesUtils.h"
#include "win/handle.h"
#include "win/registry.h"
#include "win/sync.h"

namespace {

constexpr const char16_t* kBacklight = u"ControlPanel\\BackLight";

// GoogleTest builds a new fixture object for each test, so machine_ is constructed before and
// destroyed after every TEST_F here. The models that need no registry are tested with plain TEST.
class Models : public ::testing::Test {
protected:
  PanelTestMachine machine_{"panel_models"};
};

TEST_F(Models, LanguageValueWithoutItsEndIsReadWhole)
{
  const char16_t text[] = u"uistrings_ru.dll";
  // The name has 16 characters of 2 bytes, so 32 bytes are stored and the terminating zero of the
  // array is left out. A reader that relied on the terminator would run past the data or lose the
  // last character.
  SetBinaryValue(
      u"Software\\ZRV", u"DefaultLanguageDLL",
      std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + 16 * 2),
      REG_SZ);
  EXPECT_EQ(ReadRegistryString(u"Software\\ZRV", u"DefaultLanguageDLL").value_or(u"?"), CString(u"uistrings_ru.dll"));
  // A missing value and a missing key both give an empty optional, which keeps them apart from a
  // stored empty string.
  EXPECT_FALSE(ReadRegistryString(u"Software\\ZRV", u"Missing").has_value());
  EXPECT_FALSE(ReadRegistryString(u"Software\\Nothing", u"DefaultLanguageDLL").has_value());
  // The library named from it does not exist here: no resource library.
  EXPECT_FALSE(impl::LoadResourceDllAndMakeItCurrent());
}

TEST_F(Models, PanelKeyDefaultsAndClosedKey)
{
  CPanelRegKey closed;
  // Opening a missing key leaves the object closed. It can still be used: reads give 0 or null and
  // writes report false.
  closed.Open(HKEY_CURRENT_USER, u"ControlPanel\\Missing");
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(closed.ReadDword(u"UseBattery", 1), 0u) << "a missing key reads 0, not the default";
  EXPECT_EQ(closed.ReadString(u"x"), nullptr);
  EXPECT_FALSE(closed.WriteDword(u"x", 1));

  // The trailing true puts the value under HKEY_CURRENT_USER, where the key is opened below. The
  // stored 0 differs from the default of 1 passed when reading, so the test can tell the two
  // apart.
  SetDwordValue(kBacklight, u"UseBattery", 0, true);
  SetStringValue(kBacklight, u"Empty", u"", true);
  CPanelRegKey key;
  key.Open(HKEY_CURRENT_USER, kBacklight);
  EXPECT_EQ(key.ReadDword(u"UseBattery", 1), 0u);
  // In an open key a missing value does give the caller's default, unlike in a closed key.
  EXPECT_EQ(key.ReadDword(u"UseExt", 7), 7u);
  // An empty string that exists is a pointer to a terminator; null is kept for a value that cannot
  // be read.
  ASSERT_NE(key.ReadString(u"Empty"), nullptr);
  EXPECT_EQ(key.ReadString(u"Empty")[0], u'\0');
  TCHAR small[4];
  SetStringValue(kBacklight, u"Long", u"abcdefgh", true);
  // Eight characters and a terminator do not fit in 4. The buffer starts uninitialised, so the
  // empty string expected below has to be written by this call; the text is not cut to "abc".
  key.ReadStringInto(u"Long", small, 4);
  EXPECT_EQ(std::u16string(small), u"") << "a value too long for the buffer is not read";
}

TEST_F(Models, BacklightValuesReadAsStored)
{
  // No key at all: every value 0.
  BacklightSettings none = BacklightSettings::Read();
  EXPECT_EQ(none.useBattery, 0u);
  EXPECT_EQ(none.batteryTimeout, 0u);
  EXPECT_EQ(none.acTimeout, 0u);

  SetDwordValue(kBacklight, u"UseBattery", 1, true);
  SetDwordValue(kBacklight, u"BatteryTimeout", 45, true);
  SetDwordValue(kBacklight, u"UseExt", 0, true);
  SetDwordValue(kBacklight, u"ACTimeout", 900, true);
  // With UseExt at 0 the time comes from OldACTimeout, so 300 is read although ACTimeout holds
  // 900.
  SetDwordValue(kBacklight, u"OldACTimeout", 300, true);
  BacklightSettings read = BacklightSettings::Read();
  EXPECT_EQ(read.batteryTimeout, 45u) << "a time the list lacks is still read";
  EXPECT_EQ(read.useExt, 0u);
  EXPECT_EQ(read.acTimeout, 300u) << "switched off: the Old value";
}

TEST_F(Models, BacklightSaveMovesTimesAndSignalsOnce)
{
  // An auto-reset event, unsignalled at first and created before Save. The first wait below
  // consumes the signal, so the second can succeed only if another one is pending.
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, kBacklightChangeEvent);
  ASSERT_NE(event, nullptr);
  // An earlier active time, there so that Save has something to remove: with useExt at 0 the 600
  // goes to OldACTimeout and ACTimeout must disappear.
  SetDwordValue(kBacklight, u"ACTimeout", 60, true);
  BacklightSettings settings;
  settings.useBattery = 1;
  settings.batteryTimeout = 120;
  settings.useExt = 0;
  settings.acTimeout = 600;
  settings.Save();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "one signal per save";
  CloseHandle(event);
  // Starts as true, so the false expected below can come only from the read of the missing
  // ACTimeout.
  bool found = true;
  EXPECT_EQ(ReadDwordValue(kBacklight, u"BatteryTimeout", nullptr, true), 120u);
  ReadDwordValue(kBacklight, u"ACTimeout", &found, true);
  EXPECT_FALSE(found);
  EXPECT_EQ(ReadDwordValue(kBacklight, u"UseExt", nullptr, true), 0u);
  EXPECT_EQ(ReadDwordValue(kBacklight, u"OldACTimeout", nullptr, true), 600u);
  const BacklightSettings back = BacklightSettings::Read();
  EXPECT_EQ(back.acTimeout, 600u);
}

TEST(KeyRepeat, SliderArithmetic)
{
  // The delay runs from 250 to 750 and the rate from 0 to 30. With steps of 33 and 3 the positions
  // are quotients rounded down: 250 / 33 = 7, 750 / 33 = 22, 500 / 33 = 15 and 20 / 3 = 6.
  const KeyRepeatSettings s = KeyRepeatSettings::FromDriver(500, 20, -1, -1, {250, 750, 0, 30});
  EXPECT_EQ(s.delayStep, 33);
  EXPECT_EQ(s.rateStep, 3);
  EXPECT_EQ(s.DelayRange().low, 7);
  EXPECT_EQ(s.DelayRange().high, 22);
  EXPECT_EQ(s.RateRange().low, 0);
  EXPECT_EQ(s.RateRange().high, 10);
  EXPECT_EQ(s.DelayPosition(), 15);
  EXPECT_EQ(s.RatePosition(), 6);
  // Position 22 stands for 22 * 33 = 726. The stored delay runs the other way: 726 and 274 add up
  // to 1000, the sum of the two ends 250 and 750.
  EXPECT_EQ(s.DelayValue(22), 726);
  EXPECT_EQ(s.StoredDelay(22), 274);
  // 5 * 33 = 165 lies below the minimum and is raised to 250; likewise 11 * 3 = 33 below is
  // lowered to 30.
  EXPECT_EQ(s.DelayValue(5), 250) << "limited to the driver's range";
  EXPECT_EQ(s.RateValue(11), 30);

  // Selectable values listed one by one: the last is the maximum.
  const KeyRepeatSettings listed = KeyRepeatSettings::FromDriver(250, 0, 3, 4, {250, 500, 750, 0, 10, 20, 30});
  // The counts 3 and 4 split the list into the delays 250, 500, 750 and the rates 0, 10, 20, 30.
  // With -1, as above, the list holds just a minimum and a maximum for each.
  EXPECT_EQ(listed.maxDelay, 750);
  EXPECT_EQ(listed.minRate, 0);
  EXPECT_EQ(listed.maxRate, 30);

  // A range narrower than the steps: steps of 1 instead of a division by 0.
  const KeyRepeatSettings narrow = KeyRepeatSettings::FromDriver(300, 2, -1, -1, {300, 310, 0, 5});
  EXPECT_EQ(narrow.delayStep, 1);
  EXPECT_EQ(narrow.rateStep, 1);
  // With a step of 1 a position equals its value, so the upper end is 310 itself.
  EXPECT_EQ(narrow.DelayRange().high, 310);
  // No repeat at all.
  EXPECT_LT(KeyRepeatSettings::FromDriver(500, 0, -1, -1, {250, 750, 0, 0}).maxRate, 1);
}

// Biases are in minutes, with UTC = local time + bias, so zones east of Greenwich are negative.
// The names and the changeover dates stay zero; whether daylight time applies is passed to
// ShiftForZoneChange separately.
TIME_ZONE_INFORMATION Zone(LONG bias, LONG standardBias, LONG daylightBias)
{
  TIME_ZONE_INFORMATION zone{};
  zone.Bias = bias;
  zone.StandardBias = standardBias;
  zone.DaylightBias = daylightBias;
  return zone;
}

// The day lies in the middle of the month, so a shift across midnight changes only the day number.
SYSTEMTIME At(WORD hour, WORD minute)
{
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 17;
  t.wHour = hour;
  t.wMinute = minute;
  return t;
}

TEST(TimeZoneChange, ShownTimeFollowsTheNewZone)
{
  // 12:00 with a bias of -180 is 9:00 UTC, and the new zone has bias 0. The daylight bias of -60
  // must not count under TIME_ZONE_ID_STANDARD.
  const SYSTEMTIME moved = ShiftForZoneChange(At(12, 0), TIME_ZONE_ID_STANDARD, Zone(-180, 0, -60), Zone(0, 0, -60));
  EXPECT_EQ(moved.wHour, 9);
  EXPECT_EQ(moved.wMinute, 0);
  // In daylight time both zones' daylight biases count: UTC+1 summer (0-60)
  // to UTC+3 summer (-120-60).
  const SYSTEMTIME summer = ShiftForZoneChange(At(12, 0), TIME_ZONE_ID_DAYLIGHT, Zone(0, 0, -60), Zone(-120, 0, -60));
  // 12:00 - 60 minutes is 11:00 UTC, and the new zone's total of -180 puts that at 14:00.
  EXPECT_EQ(summer.wHour, 14);
  // Across midnight the date moves too.
  const SYSTEMTIME west = ShiftForZoneChange(At(1, 30), TIME_ZONE_ID_STANDARD, Zone(0, 0, 0), Zone(480, 0, -60));
  // 1:30 UTC less 480 minutes is 17:30 on the day before, the 16th.
  EXPECT_EQ(west.wDay, 16);
  EXPECT_EQ(west.wHour, 17);
}

TEST_F(Models, ZonesFromTheRegistrySkipShortValues)
{
  // The 44 bytes of a TZI value: the bias at offset 0, the standard bias at 4 and the daylight
  // bias at 8, then the two changeover dates, left zero here.
  const std::vector<uint8_t> full = [] {
    std::vector<uint8_t> bytes(44, 0);
    const int32_t bias = -180, daylight = -60;
    std::memcpy(bytes.data(), &bias, 4);
    std::memcpy(bytes.data() + 8, &daylight, 4);
    return bytes;
  }();
  // One byte short of the full size is already refused.
  EXPECT_FALSE(ZoneFromRegistryBytes(std::vector<uint8_t>(43, 0)).has_value());
  ASSERT_TRUE(ZoneFromRegistryBytes(full).has_value());
  EXPECT_EQ(ZoneFromRegistryBytes(full)->Bias, -180);

  // This entry has the same display name as the complete one and a TZI of only 20 bytes. FindZone
  // must pass over it and go on to the next match instead of giving up.
  SetStringValue(u"Time Zones\\A Short", u"Display", u"Moscow");
  SetBinaryValue(u"Time Zones\\A Short", u"TZI", std::vector<uint8_t>(20, 1));
  SetStringValue(u"Time Zones\\B Full", u"Display", u"Moscow");
  SetStringValue(u"Time Zones\\B Full", u"Std", u"Moscow Standard Time");
  SetStringValue(u"Time Zones\\B Full", u"Dlt", u"Moscow Daylight Time");
  SetBinaryValue(u"Time Zones\\B Full", u"TZI", full);
  SetStringValue(u"Time Zones\\C None", u"Display", u"Nowhere");
  const auto found = FindZone(u"Moscow");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Bias, -180);
  EXPECT_EQ(found->DaylightBias, -60);
  EXPECT_EQ(std::u16string(found->StandardName), u"Moscow Standard Time");
  EXPECT_FALSE(FindZone(u"Nowhere").has_value()) << "no TZI: skipped";
  const std::vector<ZoneRow> rows = ReadZoneRows();
  // The rows include the entries whose TZI is short or missing; those are skipped only when a zone
  // is looked up.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].standard, CString(u"Moscow Standard Time"));
}

TEST(DoubleTapTeaching, TapsSetTimeAndDistances)
{
  // The start distances of 4 are raised to the minimum of 10, while the time of 500 is kept.
  DoubleTapState tap(500, 4, 4);
  EXPECT_EQ(tap.Time(), 500);
  EXPECT_EQ(tap.DistX(), 10);
  tap.TeachTap(20, 30, 1000);
  EXPECT_TRUE(tap.TimerRunning());
  // The second tap comes 400 ms later, 6 pixels across and 1 down. The time becomes 400, the
  // distances stay at their minimum of 10, and the completed pair stops the timer.
  tap.TeachTap(26, 31, 1400);
  EXPECT_FALSE(tap.TimerRunning());
  EXPECT_EQ(tap.Time(), 400);
  EXPECT_EQ(tap.DistX(), 10);
  EXPECT_EQ(tap.DistY(), 10);
  EXPECT_TRUE(tap.TeachToggled());

  tap.TeachTap(0, 0, 5000);
  // Taps 150 ms apart are a valid pair, so the picture toggles back, but the time is held at 250.
  tap.TeachTap(0, 0, 5150);
  EXPECT_EQ(tap.Time(), 250) << "raised to the minimum";
  EXPECT_FALSE(tap.TeachToggled());
}

TEST(DoubleTapTeaching, TestTapsWithinTheTaughtValuesSwap)
{
  DoubleTapState tap(400, 10, 10);
  struct Case {
    uint32_t apart;
    int32_t dx;
    bool swaps;
  };
  // Both limits are inclusive: 400 ms and 10 pixels still swap, whereas 410 ms or 11 pixels alone
  // is enough to miss.
  for (const Case& c : {Case{390, 8, true}, Case{410, 8, false}, Case{390, 11, false}, Case{400, 10, true}}) {
    // A fresh copy for each case, so that a tap left waiting by a miss does not pair with the next
    // case's first tap.
    DoubleTapState t = tap;
    t.TestTap(50, 50, 10000);
    t.TestTap(50 + c.dx, 50, 10000 + c.apart);
    EXPECT_EQ(t.TestToggled(), c.swaps) << c.apart << " ms, " << c.dx << " px";
    EXPECT_EQ(t.TimerRunning(), !c.swaps) << "a miss is a new first tap";
  }
  // A tap in the teaching area in between returns both to idle.
  DoubleTapState t = tap;
  t.TestTap(50, 50, 1000);
  t.TeachTap(5, 5, 1100);
  // Only 200 ms after the first test tap and on the same spot, so it would complete a pair if the
  // teaching tap had not cleared that one.
  t.TestTap(50, 50, 1200);
  EXPECT_FALSE(t.TestToggled());
}

TEST(DoubleTapTeaching, SavingWritesOnlyChangedValues)
{
  // The 100 ms is raised to 250 on construction, and ToSave compares with the raised value, so
  // merely opening and confirming writes nothing.
  DoubleTapState same(100, 10, 10);
  EXPECT_EQ(same.Time(), 250);
  EXPECT_FALSE(same.ToSave().has_value()) << "the limited start values are not a change";
  DoubleTapState taught(500, 10, 10);
  // Tick 0 is a valid time for a first tap, so it cannot serve as a mark for "no tap yet".
  taught.TeachTap(0, 0, 0);
  // The taps are 500 ms apart, equal to the start time, so only the distance changes. The result
  // carries both values all the same.
  taught.TeachTap(10, 24, 500);
  const auto values = taught.ToSave();
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->time, 500);
  EXPECT_EQ(values->distance, 12);
}

}  // namespace
