// The driver's contract and the device's identification, controls, resets
// and injected faults.
#include <cstring>

#include "OtdrHost.h"

namespace {

TEST(OtdrDriver, AnswersTypeAndCodeQueriesAndTheShortRecord)
{
  OtdrHost host;
  ASSERT_TRUE(host.Opened());
  // 0x80 and 0x08 each answer one byte. Many tests below use them as probes, since a correct
  // answer shows that the device stands at a command boundary with no old reply queued.
  EXPECT_EQ(host.Exchange({0x80}, 1), Bytes{0x21});
  EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{107});
  // Model 720 low first, serial 42, clock 80 + 0, month, day, 1024 high first.
  EXPECT_EQ(host.Exchange({'P'}, 11), (Bytes{0xD0, 0x02, 42, 0, 80, 0, 0, 1, 1, 0x04, 0x00}));
}

TEST(OtdrDriver, LongRecordCarriesClockInHundredthsAndItsSum)
{
  OtdrPersonality p = PersonalityWithCode(109);
  p.clock = 81.25;
  p.thirdWord = 0x1234;
  p.monthsSince2000 = 300;
  OtdrHost host(p);
  Bytes r = host.Exchange({'S'}, 14);
  ASSERT_EQ(r.size(), 14u);
  uint16_t w[7];
  for (int i = 0; i < 7; ++i)
    w[i] = Low16(r, 2 * i);
  EXPECT_EQ(w[0], 720);
  // 81.25 goes out as 8125, where the short record splits the clock into bytes.
  EXPECT_EQ(w[2], 8125);
  EXPECT_EQ(w[3], 300);
  EXPECT_EQ(w[4], 0x1234);
  EXPECT_EQ(w[5], 1024);
  // The last word is the sum of the six before it, cut to 16 bits.
  EXPECT_EQ(w[6], static_cast<uint16_t>(w[0] + w[1] + w[2] + w[3] + w[4] + w[5]));
}

TEST(OtdrDriver, OpensOnceAtATime)
{
  OtdrHost host;
  ASSERT_TRUE(host.Opened());
  // OtdrHost already holds the one handle, so this open must fail and name the sharing violation.
  HANDLE second = CreateFileW(u"OTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST(OtdrDriver, ReadWithoutReplyTimesOutAfter600SimulatedMs)
{
  OtdrHost host;
  uint64_t before = host.Clock().TickMs();
  uint8_t b = 0;
  // Preset to 99, so that the 0 below must have been written by the call. A time-out is a
  // successful read of no bytes, not an error.
  DWORD r = 99;
  ASSERT_TRUE(ReadFile(host.Handle(), &b, 1, &r, nullptr));
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(host.Clock().TickMs() - before, 600u);
}

TEST(OtdrDriver, LineTimeIsChargedToTheClock)
{
  OtdrHost host;
  uint64_t before = host.Clock().TickMs();
  // 2048 DM words: 4096 bytes at 1.5 Mbit/s are about 21.8 ms.
  Bytes reply = host.Exchange({0x20, 0x00, 0x00, 0x00, 0x08, 0x00}, 4096);
  ASSERT_EQ(reply.size(), 4096u);
  // The clock is manual, so the wait can be compared exactly.
  uint64_t spent = host.Clock().TickMs() - before;
  // A window, because the clock is read in whole milliseconds and the command's own bytes take
  // line time too.
  EXPECT_GE(spent, 21u);
  EXPECT_LE(spent, 23u);
}

TEST(OtdrDriver, LedControlsSwitchTheIndicatorAndUnknownControlsAreRefused)
{
  OtdrHost host;
  host.Control(0x8001200F);
  EXPECT_TRUE(host.Device().Led());
  host.Control(0x80012013);
  EXPECT_FALSE(host.Device().Led());
  DWORD returned = 0;
  // Called directly, since OtdrHost::Control drops the result. The error code has to be read
  // before another call can replace it.
  EXPECT_FALSE(DeviceIoControl(host.Handle(), 0x80012099, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  for (DWORD code : {0x8001201Au, 0x80012007u, 0x80012003u, 0x8001201Eu})
    EXPECT_TRUE(DeviceIoControl(host.Handle(), code, nullptr, 0, nullptr, 0, &returned, nullptr));
}

TEST(OtdrDriver, LightSourceCommandSwitchesTheVisibleLaserOfTheUnit)
{
  OtdrPersonality personality = DefaultOtdrPersonality();
  std::string error;
  // Makes source 5 the unit's visible laser; the personality is then shared by the host below.
  ASSERT_TRUE(ParseOtdrPersonality("vfl=5\n", "", personality, error)) << error;
  {
    OtdrHost host(personality);
    EXPECT_FALSE(host.Device().VflOn());
    // The module sends the source number times 16 in the low byte.
    EXPECT_EQ(host.Exchange({0x04, 0x00, 0x50}, 1), Bytes{0x01});
    EXPECT_EQ(host.Device().LightSource(), 5);
    EXPECT_TRUE(host.Device().VflOn());
    EXPECT_EQ(host.Exchange({0x04, 0x00, 0x10}, 1), Bytes{0x01});
    EXPECT_FALSE(host.Device().VflOn()) << "another laser";
    EXPECT_EQ(host.Exchange({0x04, 0x00, 0x00}, 1), Bytes{0x01});
    EXPECT_EQ(host.Device().LightSource(), 0);
  }
  // A unit without a visible laser never reports one.
  OtdrHost plain;
  EXPECT_EQ(plain.Exchange({0x04, 0x00, 0x50}, 1), Bytes{0x01});
  EXPECT_FALSE(plain.Device().VflOn());
  // Source 16 is refused; 16 x 16 = 256 would not fit the command's low byte.
  EXPECT_FALSE(ParseOtdrPersonality("vfl=16\n", "", personality, error));
}

TEST(OtdrDriver, ResetControlDropsUnreadRepliesAndPartCommands)
{
  OtdrHost host;
  host.Write({0x80, 0x08, 0x10, 0x00});  // two replies and half an address command
  host.Control(0x8001200B);
  // The half command is gone: 0x08 is a fresh query, not the address's low byte.
  EXPECT_EQ(host.Exchange({0x08}, 2), Bytes{107});
}

TEST(OtdrDriver, SoftResetAbandonsThePartCommandAndKeepsTheProgram)
{
  OtdrHost host;
  host.Write({0x09, 0x01, 0x00});  // start the program at 256
  host.Write({0x85, 0x08, 0x41});
  ASSERT_EQ(host.Device().Register(0x08), 0x41);
  host.Write({0x10, 0x3F});  // an address command cut short
  // The text arrives while 0x10 still waits for its low byte, so the device must recognise the
  // sequence even inside an unfinished command.
  Bytes reset = {'s', 'o', 'f', 't', 'r', 'e', 's', 'e', 't', 0x18, 0x40, 0x0F};
  EXPECT_EQ(host.Exchange(reset, 1), Bytes{0x07});
  EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{107});
  // The registers are cleared, whereas the started program and its address 0x0100 remain.
  EXPECT_EQ(host.Device().Register(0x08), 0);
  EXPECT_TRUE(host.Device().ProgramStarted());
  EXPECT_EQ(host.Device().ProgramStartAddress(), 256);
  EXPECT_EQ(host.Device().SoftResets(), 1);
}

TEST(OtdrDriver, LinkHandshakeIsAnsweredWithTheLinkCode)
{
  const Bytes hello = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};
  {
    OtdrHost host;
    // Requests one byte more than the link code, to show that nothing follows it.
    EXPECT_EQ(host.Exchange(hello, 2), Bytes{6});
    // The identification that follows starts on a clean command boundary.
    EXPECT_EQ(host.Exchange({0x80}, 1), Bytes{0x21});
    EXPECT_EQ(host.Device().LinkHandshakes(), 1);
  }
  {
    OtdrPersonality p;
    std::string error;
    ASSERT_TRUE(ParseOtdrPersonality("linkcode=10\n", "", p, error)) << error;
    OtdrHost host(p);
    EXPECT_EQ(host.Exchange(hello, 1), Bytes{10});
  }
}

TEST(OtdrDriver, LinkHandshakeDropsWhatAnEarlierSessionLeft)
{
  OtdrHost host;
  host.Write({0x80, 0x08, 0x10, 0x00});  // two unread replies and half an address command
  // The two replies queued before the handshake must not come out ahead of the link code; three
  // bytes are requested to catch them.
  EXPECT_EQ(host.Exchange({0x11, 0x12, 0x13, 0x14, 0x15, 0x11}, 3), Bytes{6});
  EXPECT_EQ(host.Exchange({0x08}, 2), Bytes{107});
  // Memories stay.
  host.Write({0x10, 0x00, 0x20, 0x32, 0xAB, 0xCD});
  host.Write({0x11, 0x12, 0x13, 0x14, 0x15, 0x11});
  EXPECT_EQ(host.Device().DmWord(0x20), 0xABCD);
}

TEST(OtdrDriver, LinkHandshakeIsOnlyAChunkOfExactlyItsSixBytes)
{
  // What counts is the size of a single WriteFile, and OtdrHost::Write makes one call for each
  // chunk.
  const struct {
    const char* what;
    std::vector<Bytes> chunks;
  } cases[] = {
      {"split in two", {{0x11, 0x12, 0x13}, {0x14, 0x15, 0x11}}},
      {"with a query behind it", {{0x11, 0x12, 0x13, 0x14, 0x15, 0x11, 0x80}}},
      {"one byte short", {{0x11, 0x12, 0x13, 0x14, 0x15}}},
  };
  // Taken as commands, 11 12 13 is one address command. In the second case the closing 0x11 also
  // takes the 0x80 as the high byte of a new address, which is why the query gets no answer.
  for (const auto& c : cases) {
    OtdrHost host;
    for (const Bytes& chunk : c.chunks)
      host.Write(chunk);
    // Ordinary commands: 0x11 sets the address, 0x14 and 0x15 are dropped.
    EXPECT_TRUE(host.Read(1).empty()) << c.what;
    EXPECT_EQ(host.Device().LinkHandshakes(), 0) << c.what;
  }
}

TEST(OtdrDriver, LostAndShortRepliesLookLikeTimeOuts)
{
  OtdrHost host;
  OtdrFaults f;
  // The value is the number of replies to lose; once it is used up, the same query works again.
  f.lostReplies = 1;
  host.Device().SetFaults(f);
  EXPECT_TRUE(host.Exchange({0x80}, 1).empty());
  EXPECT_EQ(host.Exchange({0x80}, 1), Bytes{0x21});

  f = {};
  f.shortReplies = 1;
  // The next reply loses its last three bytes: 11 - 3 = 8.
  f.droppedBytes = 3;
  host.Device().SetFaults(f);
  EXPECT_EQ(host.Exchange({'P'}, 11).size(), 8u);
  EXPECT_EQ(host.Exchange({'P'}, 11).size(), 11u);
}

TEST(OtdrDriver, StalledWriteTakesNoByteAndLosesNothing)
{
  OtdrHost host;
  OtdrFaults f;
  f.stalledWrites = 1;
  host.Device().SetFaults(f);
  uint8_t b = 0x80;
  DWORD written = 7;
  // Uses WriteFile directly, because OtdrHost::Write asserts that every byte was taken. A stall
  // reports success with a count of 0, so a host has to look at the count and send the byte again.
  ASSERT_TRUE(WriteFile(host.Handle(), &b, 1, &written, nullptr));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(host.Read(1).empty());
  EXPECT_EQ(host.Exchange({0x80}, 1), Bytes{0x21});
}

TEST(OtdrDriver, BadCheckFaultsCorruptTheLongRecordSum)
{
  OtdrHost host(PersonalityWithCode(108));
  OtdrFaults f;
  f.badChecks = 1;
  host.Device().SetFaults(f);
  // The faulty reply must be fetched first; it uses up the one fault, and the second serves as the
  // reference.
  Bytes bad = host.Exchange({'S'}, 14);
  Bytes good = host.Exchange({'S'}, 14);
  ASSERT_EQ(bad.size(), 14u);
  EXPECT_NE(Low16(bad, 12), Low16(good, 12));
  EXPECT_EQ(Bytes(bad.begin(), bad.begin() + 12), Bytes(good.begin(), good.begin() + 12));
}

TEST(OtdrDriver, LightSourcePeriodAndIgnoredBytes)
{
  OtdrHost host;
  EXPECT_EQ(host.Exchange({0x04, 0x00, 0x10}, 1), Bytes{0x01});
  // The argument goes out high byte first and comes back low byte first.
  EXPECT_EQ(host.Exchange({0x05, 0x12, 0x34}, 2), (Bytes{0x34, 0x12}));
  // 0x07, a lone 0x00 and 0x01 outside their exchanges answer nothing.
  host.Write({0x07, 0x00, 0x01});
  EXPECT_EQ(host.Exchange({0x08}, 2), Bytes{107});
}

TEST(OtdrDriver, StatusExchangeAnswersTheSensorBlockOnlyAfterB3)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.thermostat = 2;
  p.temperatureC = 25.0;
  OtdrHost host(p);
  Bytes status = host.Exchange({0xB3}, 8);
  ASSERT_EQ(status.size(), 8u);
  // The status reply must be taken before the 0x01 that asks for the sensors.
  EXPECT_NE(status[0], 0xFF);
  Bytes sensors = host.Exchange({0x01}, 9);
  ASSERT_EQ(sensors.size(), 9u);
  // TS 2 reads 10 x T as (5 v) / 8.
  EXPECT_EQ(5 * static_cast<int16_t>(Low16(sensors, 0)) / 8, 250);
  // One 0xB3 opens the way for one sensor block; a second 0x01 is ignored.
  EXPECT_TRUE(host.Exchange({0x01}, 9).empty());
}

TEST(OtdrDriver, SensorChannelsInvertTheModuleFormulas)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  p.offset21 = 120;
  p.temperatureC = 30.0;
  OtdrHost host(p);
  Bytes r = host.Exchange({0xA5, 21}, 2);
  ASSERT_EQ(r.size(), 2u);
  // At 30 degrees the bracket must be 10, so the raw value is about 129.5 / 0.01953 = 6630. One
  // raw step is just under 0.01 degrees, which sets the tolerance.
  double t = (Low16(r, 0) * 0.01953154802777142 + 0.5 - 120) * 0.5 + 25;
  EXPECT_NEAR(t, 30.0, 0.01);
}

TEST(OtdrDriver, LevelThreeSensorReadCarriesItsSum)
{
  OtdrPersonality p = PersonalityWithCode(109);
  p.channel23 = 0x1234;
  OtdrHost host(p);
  Bytes r = host.Exchange({0xA6, 23}, 4);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(Low16(r, 0), 0x1234);
  // The check is the value plus the channel number: 0x1234 + 0x17 = 0x124B.
  EXPECT_EQ(Low16(r, 2), 0x1234 + 23);
}

TEST(OtdrDriver, FlexRegAtLevelThreeAcknowledgesOnlyAMatchingNegation)
{
  OtdrHost host(PersonalityWithCode(109));
  // The check word comes ahead of register and value and must cancel them: 0xF7BF + 0x0841 =
  // 0x10000.
  EXPECT_EQ(host.Exchange({0x85, 0xF7, 0xBF, 0x08, 0x41}, 1), Bytes{0x07});
  EXPECT_EQ(host.Device().Register(0x08), 0x41);
  // 0xF7BD + 0x0842 is 0xFFFF, one short, so the write is refused and the register keeps 0x41.
  EXPECT_EQ(host.Exchange({0x85, 0xF7, 0xBD, 0x08, 0x42}, 1), Bytes{0x00});
  EXPECT_EQ(host.Device().Register(0x08), 0x41);
  OtdrFaults f;
  f.badChecks = 1;
  host.Device().SetFaults(f);
  // With the fault set, even the matching command from above is answered 0x00.
  EXPECT_EQ(host.Exchange({0x85, 0xF7, 0xBF, 0x08, 0x41}, 1), Bytes{0x00});
}

TEST(OtdrDriver, RegistersModeOverloadAndOffsetConverter)
{
  OtdrHost host(PersonalityWithCode(100));
  // One write carries two settings: register 0x0A gets 0x04 and the mode register gets 0x07.
  host.Write({0x85, 0x0A, 0x04, 0x0C, 0x07});
  EXPECT_EQ(host.Device().Register(0x0A), 0x04);
  EXPECT_EQ(host.Device().ModeRegister(), 0x07);
  EXPECT_EQ(host.Exchange({0xA3, 0x01, 0x05, 0x90}, 1), Bytes{0x07});
  // The argument 0x0590 is stored shifted up by four bits, as 0x5900.
  EXPECT_EQ(host.Device().OffsetDac(), 0x0590 * 16);
  EXPECT_EQ(host.Exchange({0x92}, 1), Bytes{0x07});
  // The I/O port exchange: read, modify, write.
  EXPECT_EQ(host.Exchange({0x38}, 1).size(), 1u);
  EXPECT_EQ(host.Exchange({0xCC}, 1).size(), 1u);
  // At this level 0x13 stands alone without a reply. At level 3 it takes a byte and echoes it, as
  // the next test shows, so here that form would swallow the query behind it.
  host.Write({0x13});
  EXPECT_EQ(host.Exchange({0x08}, 1), Bytes{100});
}

TEST(OtdrDriver, LevelThreeOverloadStepIsEchoed)
{
  OtdrHost host(PersonalityWithCode(110));
  EXPECT_EQ(host.Exchange({0x13, 0x55}, 1), Bytes{0x55});
  OtdrFaults f;
  // The check fault also reaches replies that carry no sum: it changes the echo, the host's one
  // means of telling that the step arrived intact.
  f.badChecks = 1;
  host.Device().SetFaults(f);
  EXPECT_NE(host.Exchange({0x13, 0x55}, 1), Bytes{0x55});
}

}  // namespace
