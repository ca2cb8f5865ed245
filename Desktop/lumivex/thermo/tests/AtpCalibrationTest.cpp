// The "ATP" record of an anti-Stokes trace and its unit patch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sor/TSorData.h"
#include "standin/path.h"
#include "thermo/TAtpCalibration.h"
#include "win/TempMachine.h"

namespace {

std::vector<uint8_t> RecordBytes(int32_t size)
{
  TAtpCalibration c = NeutralAtpCalibration();
  c.R2AS = 11500;
  c.ACI0 = 2100;
  c.dEL0 = -3;
  c.dACI = 7;
  c.L0 = 4;
  c.L1 = 1000;
  c.LbegT0 = 2000;
  c.LendT0 = 5000;
  c.dTdT = 12;
  c.Reserved[0] = 0xAB;
  c.Reserved[1] = 0xCD;
  std::vector<uint8_t> b(TAtpCalibration::ByteSize);
  c.ToBytes(b.data());
  b.resize(static_cast<size_t>(size), 0x5A);
  return b;
}

// A record whose every field differs from RecordBytes'.
TAtpCalibration Previous()
{
  TAtpCalibration c = NeutralAtpCalibration();
  c.LendT0 = 777;
  c.dTdT = 99;
  c.Reserved[0] = 1;
  c.Reserved[1] = 2;
  c.R2AS = 1;
  return c;
}

std::unique_ptr<TEmbData1E> Item(int32_t size)
{
  auto item = std::make_unique<TEmbData1E>();
  item->SetDescription("ATP");
  const std::vector<uint8_t> b = RecordBytes(size);
  item->SetData(b.data(), size);
  return item;
}

}  // namespace

TEST(ThermoAtpRecord, ItemSizesFillTheRecordFromItsFirstBytes)
{
  win::testing::TempMachine machine;
  win::SetProgramFolder(machine.Root());  // no unit patch
  {
    auto item = Item(28);
    TAtpCalibration c = Previous();
    LoadAtpCalibration(&c, item.get(), "0042");
    EXPECT_EQ(11500, c.R2AS);
    EXPECT_EQ(2100, c.ACI0);
    EXPECT_EQ(-3, c.dEL0);
    EXPECT_EQ(7, c.dACI);
    EXPECT_EQ(1000, c.L1);
    EXPECT_EQ(2000, c.LbegT0);
    EXPECT_EQ(5000, c.LendT0);
    EXPECT_EQ(12, c.dTdT);
  }
  {
    // A 20-byte record: no drift coefficient; LendT0 and bytes 26-27 stay.
    auto item = Item(20);
    TAtpCalibration c = Previous();
    LoadAtpCalibration(&c, item.get(), "0042");
    EXPECT_EQ(11500, c.R2AS);
    EXPECT_EQ(2000, c.LbegT0);
    EXPECT_EQ(777, c.LendT0);
    EXPECT_EQ(0, c.dTdT);
    EXPECT_EQ(1, c.Reserved[0]);
    EXPECT_EQ(2, c.Reserved[1]);
  }
  {
    // A longer item contributes its first 28 bytes.
    auto item = Item(40);
    TAtpCalibration c = Previous();
    LoadAtpCalibration(&c, item.get(), "0042");
    EXPECT_EQ(12, c.dTdT);
    EXPECT_EQ(0xAB, c.Reserved[0]);
    EXPECT_EQ(0xCD, c.Reserved[1]);
  }
}

TEST(ThermoAtpRecord, UnitPatchByModuleSerialElseNoDevice)
{
  struct Case {
    const char* patch;
    int32_t expectedR2AS;
    int32_t expectedLbegT0;
  };
  const Case cases[] = {
      // Patch of the module: keys replace the fields (value / scale, toward zero).
      {"[Unit_0042]\nEnabled=1\n[ATP_0042]\nR2AS=9.5\nLbegT0=0.1\n", 9500, 5000},
      // Switched off: the "NODEVICE" patch applies.
      {"[Unit_0042]\nEnabled=0\n[ATP_0042]\nR2AS=9.5\n[Unit_NODEVICE]\nEnabled=1\n[ATP_NODEVICE]\nR2AS=3\n", 3000,
       2000},
      // No ATP section of the module: "NODEVICE" as well.
      {"[Unit_0042]\nEnabled=1\n[Unit_NODEVICE]\nEnabled=1\n[ATP_NODEVICE]\nR2AS=4\n", 4000, 2000},
      // Neither: the item's values.
      {"[Unit_9999]\nEnabled=1\n[ATP_9999]\nR2AS=1\n", 11500, 2000},
  };
  for (const Case& c : cases) {
    win::testing::TempMachine machine;
    win::SetProgramFolder(machine.Root() / "prog");
    machine.Write("prog/etc/unit_patch.ini", c.patch);
    auto item = Item(28);
    TAtpCalibration record = Previous();
    LoadAtpCalibration(&record, item.get(), "0042");
    EXPECT_EQ(c.expectedR2AS, record.R2AS) << c.patch;
    EXPECT_EQ(c.expectedLbegT0, record.LbegT0) << c.patch;
  }
}

TEST(ThermoAtpRecord, TraceWithoutItemHasNoCalibration)
{
  TSorData trace;
  TAtpCalibration c = Previous();
  EXPECT_FALSE(LoadTraceCalibration(trace, c));
  EXPECT_EQ(777, c.LendT0);
}
