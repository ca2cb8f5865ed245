/*
 * Checks the running CRC-16, the file-time conversion and the tick count against fixed numbers.
 * The CRC is carried in a variable the caller holds, so one text can go through whole or in
 * pieces; the time cases lie on both sides of 1970; the tick test puts a manual clock in place and
 * takes it out again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <standin/clock.h>

#include "utility/Crc16A001.h"
#include "utility/TimeHelpers.h"

namespace {

TEST(UpdateCrc16A001, ReflectedCrc16FromTheCallersStart)
{
  struct Case {
    uint16_t start;
    const char* bytes;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x0000, "abc", 0x9738},       {0xFFFF, "abc", 0x5749}, {0x0000, "123456789", 0xBB3D},  // CRC-16/ARC check value
      {0xFFFF, "123456789", 0x4B37},  // CRC-16/MODBUS check value
      {0x1234, "", 0x1234},
  };
  for (const auto& c : cases) {
    uint16_t crc = c.start;
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes);
    // The length leaves out the closing zero, so the empty text passes 0 bytes and its start value
    // 0x1234 must come back unchanged.
    const auto length = static_cast<int32_t>(std::string(c.bytes).size());
    EXPECT_EQ(UpdateCrc16A001(crc, data, length), c.expected) << c.bytes;
    // The result is both returned and stored through the reference; the piecewise check below
    // relies on the stored one.
    EXPECT_EQ(crc, c.expected) << c.bytes;
  }
  // Updating in pieces gives the same as one pass.
  uint16_t crc = 0;
  UpdateCrc16A001(crc, reinterpret_cast<const uint8_t*>("1234"), 4);
  UpdateCrc16A001(crc, reinterpret_cast<const uint8_t*>("56789"), 5);
  EXPECT_EQ(crc, 0xBB3D);
}

TEST(FileTimeToSeconds, SecondsSince1970TruncatedTowardsZero)
{
  struct Case {
    int64_t fileTime;
    int64_t seconds;
  };
  // File times count 100 ns steps, 10000000 to a second. 15000000 steps before 1970 is -1.5 s and
  // gives -1, where rounding down would give -2.
  const Case cases[] = {
      {116444736000000000LL, 0},
      {116444736000000000LL + 10000000LL, 1},
      {116444736000000000LL + 19999999LL, 1},
      {116444736000000000LL - 5000000LL, 0},
      {116444736000000000LL - 15000000LL, -1},
      {132223104000000000LL, 1577836800},  // 2020-01-01 00:00
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileTimeToSeconds(c.fileTime), c.seconds) << c.fileTime;
}

TEST(GetTicks, ReadsTheSystemTickCount)
{
  auto clock = std::make_shared<win::ManualClock>(win::ManualClock::kDefaultStart, 5000);
  win::SetClock(clock);
  EXPECT_EQ(GetTicks(), 5000u);
  clock->Advance(250);
  EXPECT_EQ(GetTicks(), 5250u);
  win::SetClock(nullptr);
}

}  // namespace
