// The commands that start and pace an acquisition: set-up (three commands
// for the base device, an uploaded plan for the derived device), cycles,
// the wait for a cycle, and the zero level with its noise.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "AcqNumbers.h"
#include "TMeasDevice.h"

using measwire::Byte;
using measwire::kAck;
using measwire::Op;

using acqnum::Trunc32;

namespace {

// Appends the low 16 bits of v, high byte first, and drops the rest: 0x1234 goes out as 0x12,
// 0x34.
void PutBE(std::string& out, uint32_t v)
{
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// Counts the derived zero measurements for the second channel's offset.
uint32_t offsetDitherCounter = 0;

}  // namespace

// --- Base forms -----------------------------------------------------------

int32_t TMeasDeviceBase::SetMeas(int32_t)
{
  // SetPath runs before the error check, so an error it leaves stops the set-up before a byte is
  // sent.
  AfterStop = 0;
  SetPath();
  if (ErrorCode != 0 || !Port)
    return 0;
  SendOp(Op::BaseSetup);
  SendByte(static_cast<uint8_t>(Serial & 0xFF));
  SendWord(PulseTicks);
  SendByte(static_cast<uint8_t>(ShotsPerCycle));
  uint8_t b = 0;
  // The value of the answer byte is not looked at, only its arrival. Without it the buffer and
  // sample commands are not sent, and the code falls through to error 18, as it also does when the
  // last answer is missing.
  if (ReceiveByte(b) != 0) {
    SendOp(Op::BufferSetup);
    SendWord(static_cast<uint16_t>(BufferPos));
    SendWord(static_cast<uint16_t>(BufferBase));
    SendWord(static_cast<uint16_t>(PointsLast));
    SendByte(static_cast<uint8_t>(Options[kOptVA]));
    SendWord(static_cast<uint16_t>(StartSample / 4));
    SendByte(static_cast<uint8_t>(Options[kOptVZ]));
    SendOp(Op::SampleSetup);
    SendWord(static_cast<uint16_t>(BufferPos));
    SendWord(static_cast<uint16_t>(BufferBase));
    SendWord(static_cast<uint16_t>(SampleCount));
    if (ReceiveByte(b) != 0)
      return 1;
  }
  ReportDeviceError("set_meas", ShotCount);
  ErrorCode = 18;
  return 0;
}

// Sleeps for the time the cycle should take, then polls for its end. A nonzero result means
// RingOffset is fresh and ShotCount has been advanced; on 0 neither the shots nor the laser
// handling of the derived form may go on.
int32_t TMeasDeviceBase::WaitCycle(const TParametersMF& parameters)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  // AcquisitionTime covers ScaleAVR shots and is in seconds, so dividing by ScaleAVR and
  // multiplying by 1000 gives milliseconds for this pass. With 0.4 s for 1000 shots and a pass of
  // 500, expected is 200 ms.
  const int32_t shots = CyclesPerPass * ShotsPerCycle;
  const float expected = parameters.ScaleAVR != 0
                             ? static_cast<float>(shots * AcquisitionTime(parameters) * 1000 / parameters.ScaleAVR)
                             : 0.0f;
  // For an expected 200 ms the budget is 530 ms, or 1325 ms when TsMode is set. With a ReadTimeout
  // of 100 the 530 ms make 5 + 1 = 6 polls; the added one keeps at least one poll when ReadTimeout
  // is 0.
  double budget = expected * 2.5 + 30;
  if (TsMode != 0)
    budget *= 2.5;
  const int32_t polls = (ReadTimeout > 0 ? Trunc32(budget / ReadTimeout) : 0) + 1;
  Pause(Trunc32(expected) % 65536);
  const DWORD start = GetTickCount();
  // Here the ring offset itself announces the end of the cycle, so no further command is needed.
  // Time is checked after each failed read: beyond twice the budget gives error 19, while running
  // out of polls returns 0 without setting a code here.
  if (Features().ringWordPoll) {
    for (int32_t i = 0; i < polls; ++i) {
      if (ReceiveWord(RingOffset) != 0) {
        ShotCount += shots;
        return 1;
      }
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed > 2 * budget) {
        ReportDeviceError("WaitCykl", elapsed);
        ErrorCode = 19;
        return 0;
      }
    }
    return 0;
  }
  // In this form a single byte marks the end of the cycle, and the ring offset has to be asked for
  // afterwards.
  uint8_t b = 0;
  bool arrived = false;
  for (int32_t i = 0; i < polls && !arrived; ++i)
    arrived = ReceiveByte(b) != 0;
  if (!arrived)
    return 0;
  if (ErrorCode != 0)
    return 0;
  SendOp(Op::RingOffset);
  uint8_t ring[2] = {};
  const int32_t got = Receive(ring, 2);
  if (got == 0) {
    ErrorCode = 1;
    return 0;
  }
  // The offset arrives low byte first, the reverse of PutBE.
  RingOffset = static_cast<uint16_t>(ring[0] + 256 * ring[1]);
  ShotCount += shots;
  return got;
}

// Sends the cycle command, as a three-byte short form where one matches and otherwise as the
// five-byte general form. No answer is read, so 1 means sent, not accepted.
int32_t TMeasDeviceBase::SetCycle(const TCycleRecord& cycle)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  struct ShortForm {
    int32_t count;
    double divisor;
    int32_t kind;  // -1: any
    uint8_t op;
  };
  // Exact comparison of the divisors works because 4.0, 2.0 and 1.0 have exact binary values.
  // Count 2 with divisor 1.0 also needs kind 1, 2 or 4; with kind 3 it goes out in the general
  // form.
  static constexpr ShortForm kShortForms[] = {
      {8, 4.0, -1, Byte(Op::Cycles8)},     {4, 2.0, -1, Byte(Op::Cycles4)},     {2, 1.0, 1, Byte(Op::Cycles2Kind1)},
      {2, 1.0, 2, Byte(Op::Cycles2Kind2)}, {2, 1.0, 4, Byte(Op::Cycles2Kind4)},
  };
  uint8_t op = 0;
  for (const ShortForm& f : kShortForms)
    if (f.count == cycle.count && f.divisor == cycle.divisor && (f.kind < 0 || f.kind == cycle.kind)) {
      op = f.op;
      break;
    }
  const auto cpp = static_cast<uint16_t>(CyclesPerPass);
  if (op != 0) {
    const uint8_t cmd[3] = {op, static_cast<uint8_t>(cpp >> 8), static_cast<uint8_t>(cpp & 0xFF)};
    Send(cmd, 3);
  } else {
    // Count travels halved and the divisor without its fraction: count 6, divisor 3.0 and 300
    // cycles give 3, 3, 1, 44 after the opcode.
    const uint8_t cmd[5] = {Byte(Op::Cycles), static_cast<uint8_t>(cycle.count / 2),
                            static_cast<uint8_t>(Trunc32(cycle.divisor)), static_cast<uint8_t>(cpp >> 8),
                            static_cast<uint8_t>(cpp & 0xFF)};
    Send(cmd, 5);
  }
  // Follows the ring as the pass will move it, so that MeasureZero addresses the right place. With
  // a mask of 8191, position 8190 plus 10 cycles wraps to 8.
  if (Options[kOptVA] != 0)
    BufferPos = (BufferPos + CyclesPerPass) & BufferMask;
  return 1;
}

// Works in two exchanges: the first returns the sum of the samples, from which the mean and the
// level come; the second sends that mean back and gets the sum of squares for the noise. Returns 1
// when both outputs are set. The scale is set even when the method fails.
int32_t TMeasDeviceBase::MeasureZero(int32_t start, int32_t points, int32_t count, uint32_t& level, uint32_t& noise,
                                     uint32_t& scale)
{
  scale = static_cast<uint32_t>(FullScaleLevel);
  if (ErrorCode != 0 || !Port)
    return 0;
  // With an extra window the first tenth is left out: a count of 205 moves the start by 20 and
  // leaves 185.
  if (ExtraPoints != 0) {
    const int32_t d = Trunc32(count * 0.1);
    start += d;
    count -= d;
  }
  // No samples give no level: the mean below would divide by zero.
  if (count <= 0)
    return 0;
  const bool checked = Features().checkedForms;
  // The ring position wraps at BufferSize, which the derived form sets for each segment; a size of
  // 0 skips the modulo, which would divide by zero.
  const uint16_t ring = static_cast<uint16_t>(BufferSize != 0 ? (BufferPos + start) % BufferSize : BufferPos + start);
  const uint16_t base = static_cast<uint16_t>(BufferBase + start);
  // SetupZeroScaling leaves SumShift at 0 or below, so the low byte is its two's complement: -3 is
  // sent as 0xFD.
  const uint8_t shift = static_cast<uint8_t>(SumShift & 0xFF);
  std::string a;
  a.push_back(static_cast<char>(Byte(checked ? Op::AccumulateChecked : Op::Accumulate)));
  a.push_back(static_cast<char>(shift));
  PutBE(a, ring);
  PutBE(a, base);
  PutBE(a, static_cast<uint16_t>(points));
  PutBE(a, static_cast<uint16_t>(count));
  // The 16-bit sum of the fields just packed, without the opcode, for ReadCounterReply to compare
  // with. The unchecked form passes -1, which no 16-bit sum can equal.
  const int32_t sumA =
      checked
          ? static_cast<uint16_t>(shift + ring + base + static_cast<uint16_t>(points) + static_cast<uint16_t>(count))
          : -1;
  double acc = 0.0;
  Send(a.data(), static_cast<int32_t>(a.size()));
  if (ReadCounterReply(acc, sumA) == 0) {
    // After error 35 the command is repeated once, but its sum is discarded and the method still
    // returns 0. As the code is cleared before the repeat, callers must test the return value and
    // not ErrorCode alone.
    if (ErrorCode == 35) {
      ErrorCode = 0;
      Send(a.data(), static_cast<int32_t>(a.size()));
      double repeat = 0.0;
      ReadCounterReply(repeat, sumA);
      ReportDeviceError("crcZero", ErrorCode);
    }
    return 0;
  }
  // The offset comes off only where the mean reaches it, the same rule as in RemoveRawOffset, so
  // the mean cannot turn negative.
  double mean = acc / count;
  if (mean >= RawOffset)
    mean -= RawOffset;
  // The level runs against the raw value: a higher mean gives a lower level. With RawMax 1000, a
  // mean of 250.3 and OutShift 2, 749.7 * 4 + 0.5 truncates to 2999.
  level = acqnum::TruncU32((RawMax - mean) * std::ldexp(1.0, OutShift) + 0.5);
  const auto meanWord = static_cast<uint16_t>(static_cast<int64_t>(mean + 0.5) & 0xFFFF);
  std::string b;
  int32_t sumB = -1;
  // The checked form sends the mean word alone, which is then its own checksum. The unchecked form
  // has to repeat the whole window under the Squares opcode.
  if (checked) {
    PutBE(b, meanWord);
    sumB = meanWord;
  } else {
    b.push_back(static_cast<char>(Byte(Op::Squares)));
    b.push_back(static_cast<char>(shift));
    PutBE(b, ring);
    PutBE(b, base);
    PutBE(b, static_cast<uint16_t>(points));
    PutBE(b, static_cast<uint16_t>(count));
    PutBE(b, meanWord);
  }
  Send(b.data(), static_cast<int32_t>(b.size()));
  double squares = 0.0;
  const int32_t got = ReadCounterReply(squares, sumB);
  if (got == 0 && ErrorCode == 35) {
    ReportDeviceError("crcSQR", 35);
    return 0;
  }
  // A sum of exactly 0 is a valid reply for a flat window, and the one case that reports noise 0;
  // below, noise is held to at least 1.
  if (got != 0 && squares == 0.0) {
    noise = 0;
    return 1;
  }
  if (ErrorCode != 0) {
    ReportDeviceError("zero", ShotCount);
    ErrorCode = 20;
    return 0;
  }
  // The noise is the root of the mean square on the scale of the level: 900 over 100 samples gives
  // 9, and with OutShift 2 it is 3 * 4 = 12. A mean square not above 0, or not a number, counts as
  // 1.
  double q = squares / count;
  if (!(q > 0.0))
    q = 1.0;
  noise = std::max<uint32_t>(1, acqnum::TruncU32(std::ldexp(1.0, OutShift) * std::sqrt(q) + 0.5));
  return 1;
}

// --- Derived forms --------------------------------------------------------

int32_t TMeasDevice::SetMeas(int32_t argument)
{
  AfterStop = 0;
  SetPath();
  BuildPlan();
  if (Options[kOptModeZ] != 0 && argument == 0) {
    // The bank plan first: one segment per memory bank the samples fill.
    uint8_t saved[sizeof Plan];
    // The bank plan is written over Plan itself, as UploadPlan reads from there; the copy brings
    // the real plan back for the second upload.
    std::memcpy(saved, Plan, sizeof Plan);
    // Rounds up to whole banks of 16384: offset 100 and 40000 samples give 20099 / 16384 + 1 = 2.
    const int32_t banks = (BufferOffset + SampleCount / 2 - 1) / 16384 + 1;
    SetPlanWord(1, banks);
    for (int32_t i = 0; i < banks && i < 5; ++i) {
      // Segment i is copied from OvlLevels - 1 places further on: with OvlLevels 3, segment 0
      // takes the words of segment 2. Sources outside 0 to 4 give zeros, while the length word is
      // 8192 in either case. The saved bytes are read low byte first.
      const int32_t from = OvlLevels - 1 + i;
      for (int32_t j = 0; j < 6; ++j) {
        const int32_t at = 2 + 6 * from + j;
        const uint16_t v = from >= 0 && from < 5 ? static_cast<uint16_t>(saved[2 * at] + 256 * saved[2 * at + 1]) : 0;
        SetPlanWord(2 + 6 * i + j, j == 4 ? 8192 : v);
      }
    }
    UploadPlan(0);
    std::memcpy(Plan, saved, sizeof Plan);
  }
  return UploadPlan(argument);
}

namespace {

// Drops ModeZ where it cannot work, and the second ring where the span is
// short or ModeZ takes its place.
void KeepWorkingModeZ(TMeasDevice& m, int32_t S, int32_t span, int32_t b)
{
  // A reference, so the device's own option changes and BuildPlan must read ModeZ after this call.
  // Serial 1 has to lose ModeZ because BuildPlan divides by S / 2, which would be 0.
  int32_t& modeZ = m.Options[TMeasDevice::kOptModeZ];
  if (modeZ != 0) {
    if (modeZ == 1 && span < b + 16384)
      modeZ = 0;
    else if (S == 1)
      modeZ = 0;
    else if (modeZ == 2 && span < b && m.Takt <= 2)
      modeZ = 0;
    else if (modeZ == 2)
      m.Options[TMeasDevice::kOptVA2] = 0;
  }
  if (span < 8193)
    m.Options[TMeasDevice::kOptVA2] = 0;
}

void SetRingWords(TMeasDevice& m)
{
  // Has to run after KeepWorkingModeZ, which may clear VA2.
  const int32_t ring = m.Options[TMeasDevice::kOptVA2] | m.Options[TMeasDevice::kOptVA];
  m.SetPlanWord(37, ring);
  m.SetPlanWord(38, m.BufferMask);
  m.SetPlanWord(36, ring != 0 ? m.BufferMask : 0);
}

// Five segments of one bank each, the first from the ring start.
void SetDefaultSegments(TMeasDevice& m, int32_t S)
{
  m.SetPlanWord(1, 1);
  m.SetPlanWord(0, 0);
  // Words 0 and 2 of a segment go to SetOverload in MeasureZero, word 1 is its ring position, word
  // 3 its buffer base, word 4 its length and word 5 its points. SetSegments overwrites only what
  // differs from these defaults.
  for (int32_t i = 0; i < 5; ++i) {
    const int32_t words[6] = {4 + i, 0, 4 + i, 8192, S, 1};
    for (int32_t j = 0; j < 6; ++j)
      m.SetPlanWord(2 + 6 * i + j, words[j]);
  }
  m.SetPlanWord(2 + 1, m.RingStart);
  m.SetPlanWord(2 + 3, m.BufferOffset);
}

void SetPlanSettings(TMeasDevice& m, int32_t S, int32_t modeZ)
{
  // SetSegments reads this word back as its divisor, so the settings have to be written before the
  // segments.
  m.SetPlanWord(32, modeZ != 0 ? S / 2 : S);
  m.SetPlanWord(33, m.PulseTicks);
  m.SetPlanWord(34, m.ShotsPerCycle);
  m.SetPlanWord(35, m.StartSample / 4);
  m.SetPlanWord(39, m.Options[TMeasDevice::kOptVZ]);
  m.SetPlanWord(40, m.ExtraSample / 4);
  m.SetPlanWord(41, m.GapPoints);
  m.SetPlanWord(42, m.Window / 2);
}

// The span over the segments: in thirds when the step is wide, else the
// first bank and up to four more of 8192 points.
void SetSegments(TMeasDevice& m, int32_t span, int32_t b, int32_t points)
{
  auto seg = [&m](int32_t i, int32_t j, int32_t v) { m.SetPlanWord(2 + 6 * i + j, v); };
  // A span that fits the first bank needs just its length and points; the default count of one
  // segment stands.
  if (span <= b) {
    seg(0, 4, span);
    seg(0, 5, points);
    return;
  }
  // Held to 1 or more because it divides the lengths below.
  const int32_t d = std::max<int32_t>(1, m.PlanWord(32));
  if (d >= 16) {
    // With span 40000 and d 16 the lengths are 20000, 10000 and 10000, and each segment gets 2500
    // points.
    seg(0, 4, 2 * (span / 4));
    seg(1, 4, span / 4);
    seg(2, 4, span / 4);
    for (int32_t i = 0; i < 3; ++i)
      seg(i, 5, span / d);
    m.SetPlanWord(1, 3);
    return;
  }
  seg(0, 4, b);
  seg(0, 5, b / d);
  // With b 16000, span 30000 and d 4, the first segment has 16000 samples and 4000 points. The
  // remaining 14000 split into 8192 (2048 points) and 5808 (1452 points), giving mask 3 and count
  // 3.
  int32_t rest = span - b;
  int32_t mask = 0, count = 1;
  for (int32_t k = 1; k <= 4 && rest > 0; ++k) {
    const int32_t piece = std::min(rest, 8192);
    seg(k, 1, 0);
    seg(k, 3, 8192);
    seg(k, 4, piece);
    seg(k, 5, piece / d);
    // Bit k - 1 stands for extra segment k; the first segment has no bit.
    mask |= 1 << (k - 1);
    ++count;
    rest -= piece;
  }
  m.SetPlanWord(0, mask);
  m.SetPlanWord(1, count);
}

// A long second segment goes first.
void LongSecondSegmentFirst(TMeasDevice& m)
{
  // The length test looks at segment 1, while the exchange is between the first and the last: with
  // two segments these are the same pair, with three it is 0 and 2. It needs the final count and
  // lengths, so it comes last in BuildPlan.
  const int32_t count = m.PlanWord(1);
  if (count > 1 && m.SegmentWord(1, 4) > 511) {
    const int32_t last = count - 1;
    for (int32_t j = 0; j < 6; ++j) {
      const uint16_t a = m.SegmentWord(0, j), z = m.SegmentWord(last, j);
      m.SetPlanWord(2 + 6 * 0 + j, z);
      m.SetPlanWord(2 + 6 * last + j, a);
    }
  }
}

// The plan's 43 words into the signal processor's data memory: as
// addressed text at the text-load levels, else as one block; false (with
// the error reported) when the block was not taken.
bool WritePlanImage(TMeasDevice& m, const uint16_t (&image)[43])
{
  // An address is sent before word 0 and again before word 32; the other words follow without one.
  // No answer is read here, so this path reports success once the text is sent.
  if (m.Features().textLoads) {
    std::string out;
    for (int32_t k = 0; k < 43; ++k) {
      if (k == 0 || k == 32)
        m.SetAddress("D", static_cast<uint16_t>(m.PlanAddress + k), &out);
      m.EncodeWord("D", image[k], &out);
    }
    m.Send(out.data(), static_cast<int32_t>(out.size()));
    return true;
  }
  uint8_t bytes[86];
  // The block carries each word high byte first, unlike the low-first bytes of Plan.
  for (int32_t k = 0; k < 43; ++k) {
    bytes[2 * k] = static_cast<uint8_t>(image[k] >> 8);
    bytes[2 * k + 1] = static_cast<uint8_t>(image[k] & 0xFF);
  }
  if (m.TransferBlock(bytes, "D", static_cast<uint16_t>(m.PlanAddress), TMeasDevice::kWrite, 43) == 0) {
    m.ReportDeviceError("ioMem", m.ErrorCode);
    return false;
  }
  return true;
}

}  // namespace

// Turns the sample plan into segments. The order matters: options are settled first, defaults and
// settings follow, then the segments that depend on them, and finally the exchange. SampleCount is
// trimmed on the way.
void TMeasDevice::BuildPlan()
{
  // Whole serial groups of samples, and the bank they fill.
  int32_t S = Serial;
  if (S < 1)
    S = 1;
  // Cuts the samples to a multiple of S: 1003 with S 4 gives q 250 and SampleCount 1000. A gap of
  // 10 points then makes the span 4 * 260 = 1040.
  const int32_t q = SampleCount / S;
  SampleCount = S * q;
  int32_t span = S * (q + GapPoints);
  const int32_t bank = 16384 - BufferOffset;
  // Whole groups only, so that no group is split between banks: with offset 100 and S 5, 16284
  // becomes 16280. The triples below would take 16275.
  int32_t b = (bank / S) * S;
  KeepWorkingModeZ(*this, S, span, b);
  const int32_t modeZ = Options[kOptModeZ];
  // Banks of whole phase triples.
  if (span >= b && S >= 2 && modeZ == 0)
    b = 3 * S * (bank / (3 * S));
  SetRingWords(*this);
  // ModeZ reads every other phase.
  int32_t points = q;
  if (modeZ != 0) {
    // Half the span, rounded up to an even number: 1001 becomes 502. The gap is part of the span
    // but holds no points, so it is taken off again.
    span = 2 * ((span + 3) / 4);
    points = span / (S / 2) - GapPoints;
    SumPortions = 32;
  }
  SetDefaultSegments(*this, S);
  SetPlanSettings(*this, S, modeZ);
  SetSegments(*this, span, b, points);
  LongSecondSegmentFirst(*this);
}

// Writes the plan and, unless noStart is set, starts it and waits for the acknowledgement. Returns
// 0 without sending when an error is already pending.
int32_t TMeasDevice::UploadPlan(int32_t noStart)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  // A unit with the second converter must answer around its mode switch.
  if (Options[kOptK2] != 0) {
    // The first Identify is judged through ErrorCode after the mode switch, the second by its
    // return value; either failure becomes error 37.
    uint8_t answer = 0;
    Identify(answer);
    SetModeRegister(3);
    if (ErrorCode != 0) {
      ErrorCode = 37;
      return 0;
    }
    if (Identify(answer) == 0) {
      ErrorCode = 37;
      return 0;
    }
  }
  // The image, from the device fields (the wire table).
  const int32_t vA = Options[kOptVA] | Options[kOptVA2];
  // Words 0 to 31 come from Plan, the rest directly from the device fields, because the wire order
  // of the settings differs from the one SetPlanSettings writes.
  uint16_t image[43] = {};
  for (int32_t k = 0; k < 32; ++k)
    image[k] = PlanWord(k);
  image[32] = static_cast<uint16_t>(Options[kOptModeZ] != 0 ? Serial / 2 : Serial);
  image[33] = PulseTicks;
  image[34] = static_cast<uint16_t>(ShotsPerCycle);
  image[35] = static_cast<uint16_t>(StartSample / 4);
  if (DelayPoints0 != 0) {
    if (Takt > 4 * DelayPoints0)
      DelayPoints0 += 1;
    // The raised DelayPoints0 is kept in the field, so a later upload starts from it: with Takt 8,
    // 1 becomes 2 and then stays, since 8 is not above 4 * 2.
    image[36] = static_cast<uint16_t>((image[35] + DelayPoints0) % 256);
  } else {
    image[36] = static_cast<uint16_t>(vA % 256);
  }
  // No command carries Takt, yet the hardware samples by it: it travels in
  // the plan word the table leaves unused.
  image[37] = static_cast<uint16_t>(Takt);
  image[38] = static_cast<uint16_t>(ExtraSample / 4);
  image[39] = static_cast<uint16_t>(GapPoints);
  image[40] = static_cast<uint16_t>(Window / 2);
  image[41] = static_cast<uint16_t>(vA != 0 ? BufferMask : 0);
  image[42] = static_cast<uint16_t>(Options[kOptModeZ]);
  if (!WritePlanImage(*this, image))
    return 0;
  if (noStart != 0)
    return ErrorCode == 0 ? 1 : 0;
  // Start.
  SendOp(Op::StartPlan);
  uint8_t b = 0;
  if (ReceiveByte(b) == 0) {
    ErrorCode = 18;
  } else if (b != kAck && ErrorCode == 0) {
    // An answer other than the acknowledgement is not yet an error: the device is asked to
    // identify itself, and that result decides.
    uint8_t answer = 0;
    return Identify(answer);
  }
  LastOverload = -1;
  if (ErrorCode == 0)
    return 1;
  // The code is put back after reporting, so callers see the cause whatever the report does to
  // ErrorCode.
  const int32_t error = ErrorCode;
  ReportDeviceError("clr_ovl", ShotCount);
  ErrorCode = error;
  return 0;
}

// After a cycle that arrived, a switched laser is turned on again at once, so that it warms up
// while the data is handled. SetCycle measures its settling time from LaserOnTick.
int32_t TMeasDevice::WaitCycle(const TParametersMF& parameters)
{
  const int32_t result = TMeasDeviceBase::WaitCycle(parameters);
  if (result == 0)
    return 0;
  const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
  if (laser && laser->FPl == 2 && MeasureFlag == 1) {
    // The laser number selects a bit under 0x0E00: laser 2 gives 0x0E04. SetCycle writes 0x0E00
    // with no bit to switch off.
    FlexReg(static_cast<uint16_t>(0x0E00 + (1 << Unit->ActiveLaser)));
    LaserOnTick = GetTickCount();
  }
  return result;
}

int32_t TMeasDevice::SetCycle(const TCycleRecord& cycle)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  const TLaserRecord* laser = Unit->Laser(Unit->ActiveLaser);
  const bool switched = laser && laser->FPl == 2;
  // Pre-heat of a switched laser before the first reference shots.
  if (PassIndex == 1 && ShotCount == 0 && switched) {
    // The estimate grows as the pulse gets shorter: with P1 -20 and 100 ns it is 20 + 5 = 25, so
    // the laser is pre-heated when dM is above 25. Without a usable pulse the estimate stays at
    // 60.
    double estimate = 60.0;
    if (MeasParams && MeasParams->PulseNs > 0)
      estimate = std::fabs(laser->P1) - 5 * (std::log10(MeasParams->PulseNs) - 3);
    if (estimate < Unit->dM) {
      FlexReg(static_cast<uint16_t>(0x0E00 + (1 << Unit->ActiveLaser)));
      LaserOnTick = GetTickCount();
    }
  }
  // Let a switched laser settle, then switch it off for the cycle.
  if (switched && LaserOnTick != 0) {
    // Half the acquisition time in milliseconds for pulses up to 100 ticks, a tenth for longer
    // ones: 2 s give 1000 or 200 ms. Time already passed since LaserOnTick counts, and the
    // unsigned difference survives a wrap of the tick counter.
    const double seconds = MeasParams ? AcquisitionTime(*MeasParams) : 0.0;
    const double wait = seconds * (PulseTicks < 101 ? 500 : 100);
    while (GetTickCount() - LaserOnTick < wait)
      Pause(20);
    FlexReg(0x0E00);
    LaserOnTick = 0;
  }
  // ModeZ: the shift that keeps the 20-bit sums in range.
  if (Options[kOptModeZ] != 0) {
    // Counts the shots up to the end of this pass: 1000 shots with divisor 4 make 4000, which
    // needs 12 bits, so ShiftBits is 4 and is sent as 0xFFFC.
    const double shots = (ShotCount + static_cast<double>(CyclesPerPass) * ShotsPerCycle) * cycle.divisor;
    const int32_t bits = shots > 0 ? static_cast<int32_t>(std::ceil(std::log2(shots))) : 0;
    ShiftBits = std::max(0, bits - 8);
    uint16_t words[3];
    int32_t n = 0;
    if (PassModeZWords != 0) {
      const auto ratio = static_cast<uint16_t>(Trunc32(8.0 * Takt / std::max<int32_t>(1, Serial)));
      SetPlanWord(36, ratio);
      words[n++] = ratio;
      words[n++] = static_cast<uint16_t>(Options[kOptModeZ]);
    }
    words[n++] = static_cast<uint16_t>(-ShiftBits);
    uint8_t bytes[6];
    for (int32_t k = 0; k < n; ++k) {
      bytes[2 * k] = static_cast<uint8_t>(words[k] >> 8);
      bytes[2 * k + 1] = static_cast<uint8_t>(words[k] & 0xFF);
    }
    // Counting back from 44 puts the shift word at offset 43 in either case, just behind the 43
    // plan words. With three words the ratio lands on 41 and ModeZ on 42, where the upload put it
    // too.
    TransferBlock(bytes, "D", static_cast<uint16_t>(PlanAddress + 44 - n), kWrite, n);
  }
  // The cycle command.
  const auto cpp = static_cast<uint16_t>(CyclesPerPass);
  const auto half = static_cast<uint8_t>(cycle.count / 2);
  const auto div = static_cast<uint8_t>(Trunc32(cycle.divisor));
  if (!Features().checkedForms) {
    const uint8_t cmd[5] = {Byte(Op::Cycles), half, div, static_cast<uint8_t>(cpp >> 8),
                            static_cast<uint8_t>(cpp & 0xFF)};
    Send(cmd, 5);
  } else {
    // The negated sum makes the words add up to 0 in 16 bits: half 4, divisor 2 and 300 cycles sum
    // to 1326, sent as 0xFAD2.
    const auto sum = static_cast<uint16_t>(half * 256 + div + cpp);
    const auto neg = static_cast<uint16_t>(-sum);
    const uint8_t cmd[7] = {Byte(Op::CyclesChecked),
                            half,
                            div,
                            static_cast<uint8_t>(cpp >> 8),
                            static_cast<uint8_t>(cpp & 0xFF),
                            static_cast<uint8_t>(neg >> 8),
                            static_cast<uint8_t>(neg & 0xFF)};
    Send(cmd, 7);
    uint8_t answer = 0;
    // Silence and refusal are told apart: no answer is error 1, a wrong one error 36.
    if (ReceiveByte(answer) == 0) {
      ErrorCode = 1;
    } else if (answer != kAck) {
      ErrorCode = 36;
      ReportDeviceError("CRC_SetCkl", answer);
    }
  }
  if (Options[kOptVA] == 1)
    BufferPos = (CyclesPerPass + BufferPos) & BufferMask;
  LastOverload = -1;
  return ErrorCode == 0 ? 1 : 0;
}

// Splits the window over the plan's segments, lets the base form measure each part and averages
// the results by sample count.
int32_t TMeasDevice::MeasureZero(int32_t start, int32_t points, int32_t count, uint32_t& level, uint32_t& noise,
                                 uint32_t& scale)
{
  // The second channel's offset is dithered from one zero to the next.
  if (Options[kOptTwoK] != 0)
    SetOffsetDac(static_cast<int32_t>((offsetDitherCounter++ * 256) & 0xFFF0), 1);
  // In ModeZ start and count are halved, to match the halved span of the plan.
  if (Options[kOptModeZ] != 0) {
    count /= 2;
    start /= 2;
  }
  // Dither of the offset level.
  if (Options[kOptVZ] != 0 && (ShotCount & (1 << 12)) != 0) {
    // The level moves on with the shot count: 12288 shots have bit 12 set and give k 3, so limits
    // of 1000 and 2600 give 1300.
    const int32_t k = (ShotCount / 4096) % 16;
    SetOffsetLevel(DitherLow + k * (DitherHigh - DitherLow) / 16);
  }
  if (count <= 0 || points <= 0)
    return 0;
  // The base form takes its addresses from these fields, so the loop overwrites them for each
  // segment; both exits after this point must restore them.
  const int32_t savedPos = BufferPos, savedBase = BufferBase;
  double levelSum = 0.0, noiseSum = 0.0;
  int32_t remaining = count;
  const int32_t segments = std::min<int32_t>(SegmentCount(), 5);
  // The window, segment by segment.
  for (int32_t i = 0; i < segments && remaining > 0; ++i) {
    const int32_t L = SegmentWord(i, 4);
    // Start counts from the beginning of the segment in hand, so a segment wholly before it is
    // skipped and its length taken off.
    if (start >= L) {
      start -= L;
      continue;
    }
    // The samples from start to the segment's end, points apart and rounded up: length 100, start
    // 10 and points 30 give 119 / 30 = 3, at 10, 40 and 70.
    const int32_t n = std::min((L + points - start - 1) / points, remaining);
    remaining -= n;
    if (segments > 1 || Options[kOptModeZ] != 0)
      SetOverload(SegmentWord(i, 2), SegmentWord(i, 0));
    if (Options[kOptVA] == 0)
      BufferPos = SegmentWord(i, 1);
    BufferBase = SegmentWord(i, 3);
    BufferSize = L;
    // With the second ring the offset read by WaitCycle is added and wrapped at the segment's own
    // length.
    if (Options[kOptVA2] != 0)
      BufferPos = L != 0 ? (RingOffset + BufferPos) % L : BufferPos;
    else
      BufferSize = 16384 - BufferOffset;
    uint32_t l = 0, r = 0;
    // A window whose level could not be read is no zero: it is not averaged
    // in as a level of 0, even when the recovery cleared the error.
    if (TMeasDeviceBase::MeasureZero(start, points, n, l, r, scale) == 0 || ErrorCode != 0) {
      BufferPos = savedPos;
      BufferBase = savedBase;
      return 0;
    }
    // Weighted by n, so that a short segment does not count as much as a long one.
    levelSum += static_cast<double>(l) * n;
    noiseSum += static_cast<double>(r) * n;
    start = (L + points - start - 2) % points;
  }
  BufferPos = savedPos;
  BufferBase = savedBase;
  level = acqnum::TruncU32(levelSum / count);
  noise = acqnum::TruncU32(noiseSum / count);
  // A level of 0 returns 1, as a result of 0 would read as failure.
  return level != 0 ? static_cast<int32_t>(level) : 1;
}
