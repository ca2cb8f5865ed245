// Construction, unit kinds and the module's device list.
#include <gtest/gtest.h>

#include "TMeasModule.h"

namespace {

// Checks the values a device holds straight after construction, then how codes turn into unit
// descriptions and protocol levels. The module tests follow a handle from AddDevice through
// deletion of its neighbour, and the last one covers copying the version text into buffers of
// different sizes. No port or hardware is needed, as each test works on the objects alone.
TEST(MeasctlDevice, DerivedDefaults)
{
  TMeasDevice d;
  EXPECT_STREQ(d.ModelText.c_str(), "OR-  0 ");
  EXPECT_EQ(d.ModelText.Length(), 7);
  EXPECT_STREQ(d.VersionText.c_str(), "v1.1");
  EXPECT_STREQ(d.SerialNumberText.c_str(), "?");
  EXPECT_EQ(d.BufferMask, 511);
  EXPECT_EQ(d.ModelMin, 611);
  EXPECT_EQ(d.ModelMax, 799);
  EXPECT_EQ(d.ResetWord(), 1024);
  EXPECT_EQ(d.DspStart(), 256);
  EXPECT_EQ((*d.HwConst)[TMeasDeviceRoot::kFullScale], 4095);
  EXPECT_EQ(d.PlanAddress, 16128);
  TMeasDeviceBase b;
  EXPECT_STREQ(b.ModelText.c_str(), "OP-2-1 ");
  EXPECT_EQ(b.BufferMask, 255);
  EXPECT_EQ((*b.HwConst)[TMeasDeviceRoot::kFullScale], 255);
}

TEST(MeasctlDevice, UnitKindsByCode)
{
  struct Case {
    int32_t code;
    const char* id;
    int32_t lasers;
    uint16_t first;
  };
  const Case cases[] = {
      {0x81, "MM-1.31", 1, 1310},      {0x01, "SM-1.55", 1, 1550},       {0x41, "MM-0.85", 1, 850},
      {0xC1, "SM-1.31", 1, 1310},      {0x80, "SMD/1.31/1.55", 2, 1310}, {0x00, "SMD/1.31/1.55", 2, 1310},
      {0x40, "MMD/0.85/1.31", 2, 850},
  };
  for (const Case& c : cases) {
    TMeasDevice d;
    d.SelectUnitKind(c.code);
    EXPECT_STREQ(d.Unit->ID.c_str(), c.id) << c.code;
    ASSERT_EQ(static_cast<int32_t>(d.Unit->Lasers.size()), c.lasers) << c.code;
    EXPECT_EQ(d.Unit->Lasers[0].NW, c.first) << c.code;
    // AW counts in tenths of NW's unit, so 1310 becomes 13100.
    EXPECT_EQ(d.Unit->Lasers[0].AW, c.first * 10) << c.code;
  }
  // A code that names no kind still leaves a valid description.
  TMeasDevice d;
  d.SelectUnitKind(0xC0);
  ASSERT_NE(d.Unit, nullptr);
}

TEST(MeasctlDevice, ProtocolLevelsByCodeByte)
{
  // The pairs sit on the steps between levels: 101 is still 0, 102 and 106 are 1, 107 is 2, and
  // 108 upwards to 255 is 3.
  const std::pair<uint8_t, uint16_t> cases[] = {{0, 0}, {101, 0}, {102, 1}, {106, 1}, {107, 2}, {108, 3}, {255, 3}};
  for (auto [code, level] : cases)
    EXPECT_EQ(TMeasDeviceRoot::LevelForCode(code), level) << int(code);
}

TEST(MeasctlModule, HandlesStayValidAcrossDeletion)
{
  TMeasModule m;
  const MeasDeviceHandle first = m.AddDevice();
  const MeasDeviceHandle second = m.AddDevice();
  // 0 cannot be a real handle, since Resolve(0) stands for the default device.
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  EXPECT_EQ(m.FindDevice(second), 1);
  m.DeleteDevice(first);
  // The position moves from 1 to 0 when the first device goes, so callers must keep the handle and
  // not the position.
  EXPECT_EQ(m.FindDevice(second), 0);
  EXPECT_EQ(m.Resolve(first), nullptr);
  EXPECT_EQ(m.Resolve(0), &m.DefaultDevice());
  EXPECT_EQ(reinterpret_cast<MeasDeviceHandle>(m.Resolve(second)), second);
  m.DeleteDevice(12345);  // unknown: ignored
  m.DeleteDevice(0);
  // Neither the unknown handle nor 0 removed anything, and the default device is not counted.
  EXPECT_EQ(m.DeviceCount(), 1u);
  static_assert(sizeof(MeasDeviceHandle) == sizeof(void*));
}

TEST(MeasctlModule, VersionTextCopies)
{
  const std::string text = "1.1.0.0";
  // Seven characters and the terminator; a null buffer of size 0 just asks for the size needed.
  EXPECT_EQ(CopyVersionText(text, nullptr, 0), 8);
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(CopyVersionText(text, buffer, 3), 3);
  // A buffer that is too small is filled without a terminator, and the x after it shows that
  // nothing was written past the given size.
  EXPECT_EQ(std::string(buffer, 4), "1.1x");
  EXPECT_EQ(CopyVersionText(text, buffer, 16), 8);
  EXPECT_STREQ(buffer, "1.1.0.0");
}

}  // namespace
