// link_local loaded by name: its exports, connecting to the simulated
// device and identifying it.
#include <cstring>

#include "LinkLocalLibrary.h"
#include "otdr/device/OtdrDriver.h"
#include "otdr/device/TranscriptDriver.h"

namespace {

// The tests load link_local by name, open a port with lib.Connect and check status codes, OsError
// and the bytes getDevInfo puts in a caller's block. Behind the port sits either a simulated
// OtdrDevice, whose faults can be changed while connected, or a transcript driver that plays a
// scripted exchange. Pauses are measured on the fixture's clock, so exact tick counts can be
// expected. Ports are locals of the test body, so they close before TearDown removes the OTD1:
// driver, and the next test starts without one.
class LinkLocal : public ::testing::Test {
protected:
  void TearDown() override { win::UnregisterStreamDriver(u"OTD1:"); }
  // Uses EXPECT_TRUE because the fatal ASSERT macros need a function that returns void. The
  // returned pointer lets a test set faults or look at the LED after connecting.
  std::shared_ptr<OtdrDevice> Simulate(const OtdrPersonality& p = DefaultOtdrPersonality())
  {
    auto device = std::make_shared<OtdrDevice>(p);
    EXPECT_TRUE(RegisterOtdrDevice(device));
    return device;
  }

  ManualTime time;
  LinkLocalLibrary lib;
};

// The code byte selects the record form getDevInfo reads: 107 gives the short record, 108 and 109
// the long one with a check word.
OtdrPersonality WithCode(uint8_t code)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.codeByte = code;
  return p;
}

TEST_F(LinkLocal, LoadsByNameWithTheInstrumentExports)
{
  ASSERT_TRUE(lib.Loaded());
  // GetProcAddress matches names exactly, so a decorated or differently named export would not be
  // found under the expected one.
  EXPECT_EQ(GetProcAddress(lib.Module(), "ConnectEx"), nullptr);
  EXPECT_EQ(GetProcAddress(lib.Module(), "_Connect"), nullptr);
  lib.dllInit(nullptr);
  EXPECT_EQ(lib.serviceFunction(), 0);
}

TEST_F(LinkLocal, ConnectOpensTheDriverWithItsPreparationAndForcesTheSpeed)
{
  ASSERT_TRUE(lib.Loaded());
  auto script = RegisterTranscriptDriver();
  ASSERT_TRUE(script);
  uint64_t before = time.clock->TickMs();
  int status = -1;
  auto port = lib.Connect(status, "COM7:");
  ASSERT_TRUE(port);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(port->Status, 0);
  EXPECT_EQ(port->GetSpeed(), 1500000);
  EXPECT_STREQ(port->Name.get(), "COM7:");
  EXPECT_EQ(port->ReadTimeout, 800);
  EXPECT_EQ(port->GetMaxBlock(), 4096);
  // The preparation pauses add up to exactly 2000 ms on the test clock.
  EXPECT_EQ(time.clock->TickMs() - before, 2000u);
  // Comparing the whole vector fixes the order of the four control codes and rules out extra ones.
  EXPECT_EQ(script->Controls(), (std::vector<DWORD>{0x8001201A, 0x80012007, 0x80012003, 0x8001201E}));
  // The speed test's result replaces the reported speed.
  port->SpeedOverride = 1234567;
  EXPECT_EQ(port->GetSpeed(), 1234567);
  EXPECT_EQ(port->ExchangeSpeed, 0);
  // Unsupported operations.
  char b[4];
  // The three-argument overloads answer -1, whereas the two-argument Read and Write report failure
  // as 0.
  EXPECT_EQ(port->Write(b, 4, 0), -1);
  EXPECT_EQ(port->Read(b, 4, 0), -1);
  EXPECT_EQ(port->SetupComm(1, 1), -1);
}

TEST_F(LinkLocal, SecondConnectWhileHeldFailsWithStatusOneAndKeepsTheOsError)
{
  ASSERT_TRUE(lib.Loaded());
  Simulate();
  int status = -1;
  auto first = lib.Connect(status);
  ASSERT_EQ(status, 0);
  // The first port still holds the driver here, so this open is refused. Connect reports that
  // through status and OsError, not through a null port.
  auto second = lib.Connect(status);
  ASSERT_TRUE(second) << "the port is handed over even when it cannot open";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(second->OsError, static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  // The refused port goes first; the third connect then depends on the first port's close
  // releasing the driver.
  second.reset();
  first.reset();
  auto third = lib.Connect(status);
  EXPECT_EQ(status, 0) << "closing the first port freed the driver";
}

TEST_F(LinkLocal, ConnectWithoutADriverFailsAndSendsNothing)
{
  ASSERT_TRUE(lib.Loaded());
  uint64_t before = time.clock->TickMs();
  int status = -1;
  auto port = lib.Connect(status);
  ASSERT_TRUE(port);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(port->OsError, static_cast<uint32_t>(ERROR_DEV_NOT_EXIST));
  EXPECT_EQ(time.clock->TickMs(), before) << "no preparation pauses after a failed open";
  uint8_t b = 0;
  // A port that never opened can still be called; its read reports 0.
  EXPECT_EQ(port->ReadByte(b), 0);
}

TEST_F(LinkLocal, GetDevInfoWithoutPortOrRecordTouchesNothing)
{
  ASSERT_TRUE(lib.Loaded());
  auto block = FreshDevInfo();
  EXPECT_EQ(lib.getDevInfo(nullptr, block.data()), 1);
  // Comparison with a second fresh block shows that the call returned before writing a byte.
  EXPECT_EQ(block, FreshDevInfo());
  Simulate();
  int status = -1;
  auto port = lib.Connect(status);
  EXPECT_EQ(lib.getDevInfo(port.get(), nullptr), 1);
}

TEST_F(LinkLocal, IdentifiesTheShortRecordDevice)
{
  ASSERT_TRUE(lib.Loaded());
  Simulate();
  int status = -1;
  auto port = lib.Connect(status);
  ASSERT_EQ(status, 0);
  auto block = FreshDevInfo();
  ASSERT_EQ(lib.getDevInfo(port.get(), block.data()), 0);
  EXPECT_EQ(block[devinfo::kTypeByte], 0x21);
  EXPECT_EQ(block[devinfo::kCodeByte], 107);
  EXPECT_EQ(Field16(block, devinfo::kModelNumber), 720);
  EXPECT_EQ(Field16(block, devinfo::kSerialNumber), 42);
  // The short record carries the serial number and a clock of 80; the long form below yields
  // serial 0 and a clock in hundredths.
  EXPECT_DOUBLE_EQ(FieldDouble(block, devinfo::kClockValue), 80.0);
  EXPECT_EQ(Field16(block, devinfo::kResetWord), 1024);
  // The short record leaves the third word, and nothing else is touched.
  EXPECT_EQ(Field16(block, devinfo::kThirdWord), 0xEEEE);
  EXPECT_EQ(Field16(block, devinfo::kDspStart), 256);
  EXPECT_EQ(block[16], 0xEE) << "the instrument library stores no date";
}

TEST_F(LinkLocal, IdentifiesTheLongRecordDevice)
{
  ASSERT_TRUE(lib.Loaded());
  OtdrPersonality p = WithCode(109);
  p.model = 750;
  p.clock = 123.45;
  p.thirdWord = 0x0BCD;
  p.fourthWord = 2048;
  Simulate(p);
  int status = -1;
  auto port = lib.Connect(status);
  auto block = FreshDevInfo();
  ASSERT_EQ(lib.getDevInfo(port.get(), block.data()), 0);
  EXPECT_EQ(block[devinfo::kCodeByte], 109);
  EXPECT_EQ(Field16(block, devinfo::kModelNumber), 750);
  EXPECT_EQ(Field16(block, devinfo::kSerialNumber), 0);
  EXPECT_EQ(Field16(block, devinfo::kThirdWord), 0x0BCD);
  // The clock travels as a whole number of hundredths: 123.45 is sent as 12345 and scaled by 0.01
  // on arrival.
  EXPECT_DOUBLE_EQ(FieldDouble(block, devinfo::kClockValue), 12345 * 0.01);
  EXPECT_EQ(Field16(block, devinfo::kResetWord), 2048);
}

TEST_F(LinkLocal, ShortRecordFieldsDecodeAsStored)
{
  ASSERT_TRUE(lib.Loaded());
  auto script = RegisterTranscriptDriver();
  int status = -1;
  auto port = lib.Connect(status);
  std::string error;
  // The host asks with 80, 08 and 50 in turn. In the record F4 01 is 0x01F4 = 500 and 07 00 is 7,
  // low byte first. The clock is a whole part 02 plus A8 61 = 25000 steps of 0.00002, so 2 + 0.5 =
  // 2.5. The closing 04 00 gives 1024.
  ASSERT_TRUE(script->AddScript("> 80\n< 33\n> 08\n< 65\n> 50\n< F4 01 07 00 02 A8 61 0D 05 04 00\n", error));
  auto block = FreshDevInfo();
  ASSERT_EQ(lib.getDevInfo(port.get(), block.data()), 0);
  EXPECT_TRUE(script->Complete()) << script->Failure();
  EXPECT_EQ(Field16(block, devinfo::kModelNumber), 500);
  EXPECT_EQ(Field16(block, devinfo::kSerialNumber), 7);
  EXPECT_DOUBLE_EQ(FieldDouble(block, devinfo::kClockValue), 2 + 25000 * 0.00002);
  EXPECT_EQ(Field16(block, devinfo::kResetWord), 1024);
  EXPECT_EQ(script->Controls().back(), 0x8001200Bu) << "the exchange begins with the line reset";
}

TEST_F(LinkLocal, LongRecordWithAWrongCheckWordIsNotAnIdentification)
{
  ASSERT_TRUE(lib.Loaded());
  auto device = Simulate(WithCode(108));
  int status = -1;
  auto port = lib.Connect(status);
  OtdrFaults f;
  f.badChecks = 1;
  device->SetFaults(f);
  auto block = FreshDevInfo();
  // Type and code are stored as they arrive, before the record is checked, so a failed call can
  // leave the block partly updated. Callers must go by the result, not by the block.
  EXPECT_EQ(lib.getDevInfo(port.get(), block.data()), 7);
  EXPECT_EQ(block[devinfo::kCodeByte], 108);
  auto fresh = FreshDevInfo();
  EXPECT_TRUE(std::equal(block.begin() + 2, block.end(), fresh.begin() + 2))
      << "only the type and code bytes are written";
  // The next exchange succeeds.
  EXPECT_EQ(lib.getDevInfo(port.get(), block.data()), 0);
}

TEST_F(LinkLocal, MissingAnswersGiveTheirResults)
{
  ASSERT_TRUE(lib.Loaded());
  auto device = Simulate();
  int status = -1;
  auto port = lib.Connect(status);
  // With the first reply lost the type byte never comes, giving 3; a count of 0 shows that the
  // same port works again.
  const struct {
    int lost;  // replies lost from the first on
    int result;
  } cases[] = {{1, 3}, {0, 0}};
  for (const auto& c : cases) {
    OtdrFaults f;
    f.lostReplies = c.lost;
    device->SetFaults(f);
    auto block = FreshDevInfo();
    EXPECT_EQ(lib.getDevInfo(port.get(), block.data()), c.result);
  }
  // The code byte lost: 4. The record short by one byte: 7.
  port.reset();
  // The port was closed first, so the simulated device can be replaced by a transcript driver.
  win::UnregisterStreamDriver(u"OTD1:");
  auto script = RegisterTranscriptDriver();
  port = lib.Connect(status);
  std::string error;
  ASSERT_TRUE(script->AddScript("> 80\n< 21\n> 08\n", error));
  auto block = FreshDevInfo();
  EXPECT_EQ(lib.getDevInfo(port.get(), block.data()), 4);
  // This record has ten bytes, one fewer than the eleven in ShortRecordFieldsDecodeAsStored, so
  // the read comes up short although type 21 and code 6B (107) arrived.
  ASSERT_TRUE(script->AddScript("> 80\n< 21\n> 08\n< 6B\n> 50\n< D0 02 2A 00 50 00 00 01 01 04\n", error));
  EXPECT_EQ(lib.getDevInfo(port.get(), block.data()), 7);
}

TEST_F(LinkLocal, LedAndResetReachTheDevice)
{
  ASSERT_TRUE(lib.Loaded());
  auto device = Simulate();
  int status = -1;
  auto port = lib.Connect(status);
  EXPECT_EQ(port->SetLed(1), 1);
  EXPECT_TRUE(device->Led());
  // The result says that the command was sent, not that the LED is lit.
  EXPECT_EQ(port->SetLed(2), 1);
  EXPECT_FALSE(device->Led()) << "only 1 means on";
  // A reset drops a reply that was not read.
  ASSERT_EQ(port->SendByte(0x80), 1);
  EXPECT_EQ(port->Reset(), 1);
  EXPECT_EQ(port->WakeUp(), 1);
  ASSERT_EQ(port->SendByte(0x08), 1);
  uint8_t b = 0;
  ASSERT_EQ(port->ReadByte(b), 1);
  // Without the reset, the unread type byte 0x21 would be read here in place of the code.
  EXPECT_EQ(b, 107);
}

TEST_F(LinkLocal, StalledDriverWriteFailsInsteadOfLoopingForever)
{
  ASSERT_TRUE(lib.Loaded());
  auto device = Simulate();
  int status = -1;
  auto port = lib.Connect(status);
  OtdrFaults f;
  f.stalledWrites = 1;
  device->SetFaults(f);
  EXPECT_EQ(port->SendByte(0x80), 0);
  EXPECT_EQ(port->OsError, static_cast<uint32_t>(ERROR_WRITE_FAULT));
  // The fault count of 1 was used up by the failed call, so the same port writes normally again.
  EXPECT_EQ(port->SendByte(0x80), 1);
  f = {};
  f.stalledWrites = 1;
  device->SetFaults(f);
  char block[300] = {};
  // 300 bytes go out as blocks of 255 and 45; the stall in the first ends the whole call.
  EXPECT_EQ(port->WriteByBlocks(block, sizeof block), 0);
}

}  // namespace
