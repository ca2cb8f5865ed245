// The device's answers to the identification, memory, register and sensor
// commands.
#include "otdr/device/OtdrDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "otdr/device/OtdrWire.h"

using namespace otdrwire;

// The queue is emptied before the acknowledgement goes in, so that is the only reply left.
void OtdrDevice::SoftReset()
{
  // The firmware restarts in place: whatever it was parsing or had still to
  // send is gone, registers and sums start again, memories and the started
  // program stay.
  in_.clear();
  step_ = Step::None;
  statusOpen_ = ringArmed_ = meanExpected_ = false;
  out_.clear();
  outOffset_ = 0;
  ResetRegisters();
  // Filling with zeros instead of clearing keeps one sum per position of the plan, which is not
  // dropped here.
  std::fill(sums_.begin(), sums_.end(), 0);
  shots_ = 0;
  cycleRunning_ = false;
  lastX_ = {};
  ++softResets_;
  Queue({kAck});
}

// Sends 11 bytes, low byte first except for the fourth word, which goes high byte first.
void OtdrDevice::IdentificationShort()
{
  const OtdrPersonality& p = personality_;
  double whole = std::floor(p.clock);
  // The fraction counts steps of 0.00002, at most 50000, so it fits 16 bits. A clock of 40.5 is
  // sent as 40 and 25000.
  auto fraction = static_cast<uint16_t>(std::lround((p.clock - whole) / 0.00002));
  auto w = static_cast<uint8_t>(whole);
  Queue({static_cast<uint8_t>(p.model & 0xFF), static_cast<uint8_t>(p.model >> 8),
         static_cast<uint8_t>(p.serialWord & 0xFF), static_cast<uint8_t>(p.serialWord >> 8), w,
         static_cast<uint8_t>(fraction & 0xFF), static_cast<uint8_t>(fraction >> 8), p.monthCount, p.day,
         static_cast<uint8_t>(p.fourthWord >> 8), static_cast<uint8_t>(p.fourthWord & 0xFF)});
}

// Seven words, low byte first, the last being the sum of the other six. The clock goes in
// hundredths: 40.5 becomes 4050.
void OtdrDevice::IdentificationLong()
{
  const OtdrPersonality& p = personality_;
  uint16_t w[7] = {p.model,      0, static_cast<uint16_t>(std::lround(p.clock * 100.0)), p.monthsSince2000, p.thirdWord,
                   p.fourthWord, 0};
  w[6] = Sum16({w[0], w[1], w[2], w[3], w[4], w[5]});
  if (CorruptCheck())
    w[6] = static_cast<uint16_t>(w[6] ^ 0x5A5A);
  std::vector<uint8_t> out;
  for (uint16_t v : w)
    PutLow16(out, v);
  Queue(std::move(out));
}

// Bit 0 of the second byte selects program memory (3 bytes a word) over data memory (2 bytes), and
// bit 7 selects writing. A write gets no reply.
void OtdrDevice::BlockTransfer(const uint8_t* c, size_t n)
{
  bool pm = (c[1] & 1) != 0;
  bool write = (c[1] & 0x80) != 0;
  uint16_t address = Word(c + 2);
  uint16_t count = Word(c + 4);
  if (write) {
    // Most significant byte first.
    const uint8_t* d = c + 6;
    // The length test stops at the last complete word when the command holds less data than its
    // count announces.
    for (uint16_t i = 0; i < count && d + (pm ? 3 : 2) <= c + n; ++i) {
      // The 16-bit address wraps from 0xFFFF to 0, which keeps it inside the 65536-word memory.
      uint16_t a = static_cast<uint16_t>(address + i);
      if (pm) {
        pm_[a] = (static_cast<uint32_t>(d[0]) << 16) | (static_cast<uint32_t>(d[1]) << 8) | d[2];
        d += 3;
      } else {
        dm_[a] = Word(d);
        d += 2;
      }
    }
    return;
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(count) * 3);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t a = static_cast<uint16_t>(address + i);
    if (pm) {
      uint32_t v = pm_[a];
      out.push_back(static_cast<uint8_t>((v >> 16) & 0xFF));
      out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
      out.push_back(static_cast<uint8_t>(v & 0xFF));
    } else {
      PutHigh16(out, dm_[a]);
    }
  }
  Queue(std::move(out));
}

// Answers a read in full, but for a write only checks the header and prepares the state that
// CheckedWrite uses on the data.
void OtdrDevice::CheckedHeader(const uint8_t* c)
{
  uint16_t a = Word(c + 1);
  uint16_t count = Word(c + 3);
  // The third word must bring the sum to zero: address word 0x0010 and count 4 need 0xFFEC.
  bool good = Sum16({a, count, Word(c + 5)}) == 0;
  bool write = (a & 0x8000) != 0;
  bool pm = (a & 0x4000) != 0;
  // Bits 15 and 14 hold the direction and the memory, so a start address reaches only 0x3FFF.
  uint16_t address = a & 0x3FFF;
  std::vector<uint8_t> out;
  if (write) {
    PutHigh16(out, good ? 0 : 1);
    Queue(std::move(out));
    if (good) {
      checked_ = CheckedWriteState{pm, address, count};
      step_ = count ? Step::CheckedWriteData : Step::None;
      // With no data to wait for, the check word of an empty block, 0, follows the status at once.
      if (!count) {
        std::vector<uint8_t> check;
        PutLow16(check, CorruptCheck() ? 0x5A5A : 0);
        Queue(std::move(check));
      }
    }
    return;
  }
  // Status, data (most significant byte first), check word low byte first.
  PutHigh16(out, good ? 0 : 1);
  uint32_t sum = 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t at = static_cast<uint16_t>((address + i) & 0xFFFF);
    if (pm) {
      // After a bad header the read still sends all its words, as zeros, so the reply length
      // depends only on the count and the memory.
      uint32_t v = good ? pm_[at] : 0;
      uint32_t x = (v >> 16) & 0xFF, y = (v >> 8) & 0xFF, z = v & 0xFF;
      out.push_back(static_cast<uint8_t>(x));
      out.push_back(static_cast<uint8_t>(y));
      out.push_back(static_cast<uint8_t>(z));
      // Reads weight the bytes differently from writes: 0x123456 adds 0x12 + 0x34 + 0x5600 here,
      // but 0x1200 + 0x34 + 0x56 in CheckedWrite.
      sum += x + y + 256 * z;
    } else {
      uint32_t v = good ? dm_[at] : 0;
      uint32_t x = v >> 8, y = v & 0xFF;
      out.push_back(static_cast<uint8_t>(x));
      out.push_back(static_cast<uint8_t>(y));
      sum += x + 256 * y;
    }
  }
  if (CorruptCheck())
    sum ^= 0x5A5A;
  PutLow16(out, sum & 0xFFFF);
  Queue(std::move(out));
}

// Stores the data announced by the last good header and returns its sum. The caller must pass all
// of it, 4 bytes per program word or 2 per data word, as no length is checked here.
void OtdrDevice::CheckedWrite(const uint8_t* d)
{
  uint32_t sum = 0;
  for (uint16_t i = 0; i < checked_.count; ++i) {
    uint16_t at = static_cast<uint16_t>(checked_.address + i);
    if (checked_.pm) {
      // b0, b1, a zero, b2.
      uint32_t b0 = d[0], b1 = d[1], b2 = d[3];
      pm_[at] = (b0 << 16) | (b1 << 8) | b2;
      sum += 256 * b0 + b1 + b2;
      d += 4;
    } else {
      uint32_t b0 = d[0], b1 = d[1];
      dm_[at] = static_cast<uint16_t>((b0 << 8) | b1);
      sum += 256 * b0 + b1;
      d += 2;
    }
  }
  if (CorruptCheck())
    sum ^= 0x5A5A;
  std::vector<uint8_t> out;
  PutLow16(out, sum & 0xFFFF);
  Queue(std::move(out));
}

// The high byte names the register and the low byte is its value: 0x0881 sets the bias register to
// 0x81 and starts the cooler.
void OtdrDevice::FlexReg(uint16_t word)
{
  uint8_t reg = static_cast<uint8_t>(word >> 8);
  uint8_t value = static_cast<uint8_t>(word & 0xFF);
  regs_[reg] = value;
  if (reg == 0x0F)
    mode_ = value;  // the receiver mode register at level 3
  // Bit 0 of the bias word switches the cooler on; the bias words that
  // follow without it leave the cooler running.
  if (reg == 0x08 && (value & 1) != 0 && !coolerOn_) {
    coolerOn_ = true;
    // The start time is set only on the change from off to on, so repeating the bias word does not
    // restart the settling curve.
    coolerOnMs_ = now_;
  }
}

double OtdrDevice::CoolerDriveAt(uint64_t nowMs) const
{
  // Off, the drive reads its floor; on, it settles exponentially.
  constexpr double kOff = 0.01;
  if (!coolerOn_)
    return kOff;
  // The min() makes a time before the start count as 0; the unsigned difference would otherwise
  // wrap to a huge value.
  const double t = static_cast<double>(nowMs - std::min(nowMs, coolerOnMs_));
  const double target = personality_.coolerDrive;
  // With a target of 0.5, the drive is about 0.32 after one time constant.
  return target + (kOff - target) * std::exp(-t / personality_.coolerTimeMs);
}

// The reply is always `length` bytes long, with zeros beyond the end of the description memory.
// For kind 1 the word counts groups of 4 bytes.
void OtdrDevice::MemoryText(uint16_t word, size_t length, size_t kind)
{
  size_t from;
  if (kind == 1)
    from = static_cast<size_t>(word) * 4;
  else if (word >= 0xA000)
    from = (word & 0xFF) + (((word - 0xA000) & 0xE00) / 2);  // paged form
  else
    from = word;
  std::vector<uint8_t> out(length, 0);
  for (size_t i = 0; i < length && from + i < description_.size(); ++i)
    out[i] = description_[from + i];
  Queue(std::move(out));
}

// Light 10 dB below the full-scale power adds 6553.5 counts. The sum is limited to 16 bits only in
// ReadAdc.
double OtdrDevice::ForeignLightCounts() const
{
  if (!foreignLightDbm_)
    return 0.0;
  // Linear in power: full scale at the personality's power.
  return 65535.0 * std::pow(10.0, (*foreignLightDbm_ - personality_.portFullScaleDbm) / 10.0);
}

// Converts the personality's values back into the counts a host would turn into them. Unlisted
// channels answer 0.
void OtdrDevice::ReadAdc(uint8_t channel)
{
  const OtdrPersonality& p = personality_;
  double t = p.temperatureC;
  auto code = [](double r) { return static_cast<uint16_t>(std::clamp<long>(std::lround(r), 0, 65535)); };
  uint16_t value = 0;
  switch (channel) {
  case 21:  // inverse of T = (r k + 0.5 - offset) / 2 + 25
    // At 35 degrees with an offset of 0.5 this is 20 / 0.0195..., which rounds to 1024.
    value = code((2.0 * (t - 25.0) + p.offset21 - 0.5) / 0.01953154802777142);
    break;
  case 16:
    value = code((2.0 * (t - 25.0) + p.offset16 - 0.5) / 0.03726783968719453);
    break;
  // With thermostat 2 the count falls as the drive rises, and foreign light has no effect on it.
  case 22:
    // Thermostat 2: the cooler, the inverse of c = (0.2188... - r k) x 20.
    if (p.thermostat == 2)
      value = code((0.2188153846153846 - CoolerDriveAt(now_) / 20.0) / (3.7267839687194526e-5 * 0.09230769230769231));
    else
      value = code(p.channel22 + ForeignLightCounts());
    break;
  case 23:
    value = p.channel23;
    break;
  case 128:
  case 129:
    // Reading either channel toggles the shutter state, so a repeated read undoes the first; the
    // value sent is 0.
    shutterOpen_ = !shutterOpen_;
    break;
  default:
    break;
  }
  std::vector<uint8_t> out;
  PutLow16(out, value);
  if (Features().checkedForms) {
    uint16_t check = Sum16({value, channel});
    PutLow16(out, CorruptCheck() ? check ^ 0x5A5A : check);
  }
  Queue(std::move(out));
}

void OtdrDevice::StatusBlock()
{
  std::vector<uint8_t> out(8, 0);
  out[0] = personality_.thermostat == 0 ? 0xFF : 0x00;
  Queue(std::move(out));
}

// At 25 degrees v is 400 with thermostat 2 and 50 otherwise; both read back as 250. Negative
// temperatures go out in two's complement.
void OtdrDevice::SensorBlock()
{
  double t = personality_.temperatureC;
  // The module reads 10 x T back as (5 v) / 8 with TS 2, as 5 v otherwise.
  long v = personality_.thermostat == 2 ? std::lround(16.0 * t) : std::lround(2.0 * t);
  std::vector<uint8_t> out(9, 0);
  auto w = static_cast<uint16_t>(static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)));
  out[0] = static_cast<uint8_t>(w & 0xFF);
  out[1] = static_cast<uint8_t>(w >> 8);
  Queue(std::move(out));
}
