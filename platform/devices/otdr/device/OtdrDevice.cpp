// The simulated DSP: power-up, the link side (chunks in, replies out), the
// command parser, and what tests may inspect.
#include "otdr/device/OtdrDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "otdr/device/OtdrWire.h"

using namespace otdrwire;

OtdrDevice::OtdrDevice(const OtdrPersonality& personality)
    : personality_(personality), level_(personality.ProtocolLevel()), fibre_([&] {
        LinkDescription d;
        std::string error;
        // A personality that was parsed has a valid link; a hand-made one
        // with a bad link gets the built-in default link.
        if (!ParseLinkDescription(personality.linkText, d, error))
          ParseLinkDescription(DefaultOtdrPersonality().linkText, d, error);
        return d.link;
      }())
{
  ColdBoot();
}

void OtdrDevice::ColdBoot()
{
  std::lock_guard guard(lock_);
  pm_.assign(kWords, 0);
  dm_.assign(kWords, 0);
  LoadRom();
  address_ = 0;
  started_ = false;
  startAddress_ = 0;
  offsetDac_ = 22528;
  ResetRegisters();
  in_.clear();
  step_ = Step::None;
  statusOpen_ = ringArmed_ = meanExpected_ = false;
  out_.clear();
  outOffset_ = 0;
  plan_.reset();
  sums_.clear();
  shots_ = 0;
  cycleRunning_ = false;
  lastX_ = {};
  lastSumShift_ = 0;
  meanCodesKey_.clear();
}

void OtdrDevice::LoadRom()
{
  // The firmware text lies in the ROM image at the fourth identification
  // word, packed the way this protocol level reads it back.
  const std::string& t = personality_.firmwareText;
  for (size_t k = 0; 3 * k < t.size(); ++k) {
    auto at = [&](size_t i) -> uint32_t { return i < t.size() ? static_cast<uint8_t>(t[i]) : 0u; };
    uint32_t a = at(3 * k), b = at(3 * k + 1), c = at(3 * k + 2);
    uint32_t word = Features().textLoads ? (a << 16) | (b << 8) | c : (c << 16) | (b << 8) | a;
    pm_[(personality_.fourthWord + k) & 0xFFFF] = word;
  }
  // The identity byte the program check compares with 0xB0's last byte.
  if (!personality_.programId.empty())
    pm_[kProgramIdAddress] = static_cast<uint32_t>(personality_.programId.back()) << 8;

  const std::string& u = personality_.unitText;
  uint16_t crc = Crc16Xmodem(reinterpret_cast<const uint8_t*>(u.data()), u.size());
  description_.assign(kDescriptionSize, 0);
  description_[0] = '0';
  description_[1] = '0';
  description_[2] = static_cast<uint8_t>(crc >> 8);
  description_[3] = static_cast<uint8_t>(crc & 0xFF);
  std::memcpy(description_.data() + 4, u.data(), std::min(u.size(), kDescriptionSize - 5));
}

void OtdrDevice::ResetRegisters()
{
  std::memset(regs_, 0, sizeof regs_);
  mode_ = 0;
  overload_ = -1;
  io_ = 0;
  lightSource_[0] = lightSource_[1] = 0;
  shutterOpen_ = false;
  coolerOn_ = false;
}

// ---------------------------------------------------------------- the link

void OtdrDevice::Receive(const uint8_t* data, size_t size, uint64_t nowMs)
{
  std::lock_guard guard(lock_);
  now_ = std::max(now_, nowMs);
  if (cycleRunning_ && now_ >= cycleReadyMs_)
    cycleRunning_ = false;
  if (size >= sizeof kSoftReset - 1 && std::memcmp(data, kSoftReset, sizeof kSoftReset - 1) == 0) {
    size_t used = std::min(size, kSoftResetLength);
    SoftReset();
    Feed(data + used, size - used);
    return;
  }
  if (size == sizeof kLinkHandshake && std::memcmp(data, kLinkHandshake, size) == 0) {
    LinkHandshake();
    return;
  }
  if (meanExpected_) {
    meanExpected_ = false;
    if (in_.empty() && step_ == Step::None && size == 2) {
      Accumulator(nullptr, true, Word(data), true);
      return;
    }
  }
  Feed(data, size);
}

void OtdrDevice::Feed(const uint8_t* data, size_t size)
{
  in_.insert(in_.end(), data, data + size);
  while (ParseOne()) {}
}

size_t OtdrDevice::TakeReply(uint8_t* out, size_t max, uint64_t nowMs)
{
  std::lock_guard guard(lock_);
  now_ = std::max(now_, nowMs);
  size_t n = 0;
  while (n < max && !out_.empty() && out_.front().readyMs <= now_) {
    Reply& r = out_.front();
    size_t take = std::min(max - n, r.bytes.size() - outOffset_);
    std::memcpy(out + n, r.bytes.data() + outOffset_, take);
    n += take;
    outOffset_ += take;
    if (outOffset_ == r.bytes.size()) {
      out_.pop_front();
      outOffset_ = 0;
    }
  }
  return n;
}

std::optional<uint64_t> OtdrDevice::NextReplyTime() const
{
  std::lock_guard guard(lock_);
  if (out_.empty())
    return std::nullopt;
  return out_.front().readyMs;
}

void OtdrDevice::LineReset(uint64_t nowMs)
{
  std::lock_guard guard(lock_);
  now_ = std::max(now_, nowMs);
  DropLine();
}

void OtdrDevice::DropLine()
{
  in_.clear();
  step_ = Step::None;
  statusOpen_ = ringArmed_ = meanExpected_ = false;
  out_.clear();
  outOffset_ = 0;
  if (cycleRunning_ && now_ < cycleReadyMs_) {
    sums_ = sumsBeforeCycle_;
    shots_ = shotsBeforeCycle_;
  }
  cycleRunning_ = false;
}

void OtdrDevice::LinkHandshake()
{
  // A new Bluetooth peer starts here, and nothing else tells the device so:
  // the link's Reset does nothing and the bridge passes no reset on. Left-
  // overs of an earlier session must not be read as the code or parsed
  // together with the commands that follow.
  DropLine();
  ++linkHandshakes_;
  Queue({personality_.linkCode});
}

int32_t OtdrDevice::LinkHandshakes() const
{
  std::lock_guard guard(lock_);
  return linkHandshakes_;
}

void OtdrDevice::Queue(std::vector<uint8_t> bytes, uint64_t readyMs)
{
  if (faults_.lostReplies > 0) {
    --faults_.lostReplies;
    return;
  }
  if (faults_.shortReplies > 0) {
    --faults_.shortReplies;
    size_t drop = static_cast<size_t>(std::max(faults_.droppedBytes, 0));
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
  }
  if (bytes.empty())
    return;
  // Strictly in order: nothing overtakes a reply that is not ready yet.
  uint64_t ready = std::max(readyMs, now_);
  if (!out_.empty())
    ready = std::max(ready, out_.back().readyMs);
  out_.push_back(Reply{std::move(bytes), ready});
}

bool OtdrDevice::CorruptCheck()
{
  if (faults_.badChecks <= 0)
    return false;
  --faults_.badChecks;
  return true;
}

// -------------------------------------------------------------- the parser

namespace {

// The fixed lengths of the commands, plain and in the checked forms, one row
// a command. 0x20 and 0x76 carry their length inside and are measured as
// they come.
struct CommandSize {
  uint8_t op;
  uint8_t plain;
  uint8_t checked;
};

constexpr CommandSize kCommandSizes[] = {
    {0x00, 1, 1},   {0x01, 1, 1},   {0x04, 3, 3},   {0x05, 3, 3}, {0x07, 1, 1}, {0x08, 1, 1}, {0x09, 3, 3},
    {0x0C, 2, 2},   {0x10, 3, 3},   {0x11, 3, 3},   {0x12, 3, 3}, {0x13, 2, 2}, {0x21, 3, 3}, {0x22, 1, 1},
    {0x23, 1, 7},   {0x28, 3, 3},   {0x32, 3, 3},   {0x33, 4, 4}, {0x38, 1, 1}, {0x50, 1, 1}, {0x53, 1, 1},
    {0x78, 10, 10}, {0x79, 10, 10}, {0x7A, 12, 12}, {0x7B, 1, 1}, {0x7C, 3, 3}, {0x80, 1, 1}, {0x81, 5, 5},
    {0x82, 11, 11}, {0x84, 3, 3},   {0x85, 3, 5},   {0x86, 3, 3}, {0x88, 3, 3}, {0x89, 3, 3}, {0x8A, 3, 3},
    {0x8E, 7, 7},   {0x8F, 5, 5},   {0x90, 7, 7},   {0x91, 1, 1}, {0x92, 1, 1}, {0xA3, 4, 4}, {0xA5, 2, 2},
    {0xA6, 2, 2},   {0xB0, 1, 1},   {0xB3, 1, 1},
};

}  // namespace

long OtdrDevice::CommandLength() const
{
  const size_t have = in_.size();
  const uint8_t op = in_[0];
  for (const CommandSize& c : kCommandSizes)
    if (c.op == op)
      return Features().checkedForms ? c.checked : c.plain;
  switch (op) {
  case 0x20: {
    if (have < 6)
      return 0;
    bool write = (in_[1] & 0x80) != 0;
    long width = (in_[1] & 1) ? 3 : 2;
    return 6 + (write ? width * Word(&in_[4]) : 0);
  }
  case 0x76:
    if (have < 10)
      return 0;
    return (in_[8] >> 6) == 1 ? 12 : 10;
  default:
    return -1;
  }
}

bool OtdrDevice::ParseOne()
{
  if (in_.empty())
    return false;
  switch (step_) {
  case Step::IoExchange1:
    // The host's first byte of the exchange; the device answers its port.
    in_.erase(in_.begin());
    Queue({io_});
    step_ = Step::IoExchange2;
    return true;
  case Step::IoExchange2:
    io_ = in_[0];
    in_.erase(in_.begin());
    step_ = Step::None;
    return true;
  case Step::CheckedWriteData: {
    size_t need = static_cast<size_t>(checked_.count) * (checked_.pm ? 4 : 2);
    if (in_.size() < need)
      return false;
    CheckedWrite(in_.data());
    in_.erase(in_.begin(), in_.begin() + static_cast<long>(need));
    step_ = Step::None;
    return true;
  }
  case Step::None:
    break;
  }
  long length = CommandLength();
  if (length < 0) {
    // Unknown bytes are dropped one by one.
    in_.erase(in_.begin());
    return true;
  }
  if (length == 0 || in_.size() < static_cast<size_t>(length))
    return false;
  std::vector<uint8_t> command(in_.begin(), in_.begin() + length);
  in_.erase(in_.begin(), in_.begin() + length);
  Execute(command.data(), command.size());
  return true;
}

void OtdrDevice::Execute(const uint8_t* c, size_t n)
{
  const uint8_t op = c[0];
  // A status exchange stays open only for the byte that completes it.
  bool statusWasOpen = statusOpen_;
  statusOpen_ = false;
  switch (op) {
  case 0x00:
    if (ringArmed_) {
      ringArmed_ = false;
      Queue({0x00, 0x00});  // ring position 0: the device stores by position
    }
    break;
  case 0x01:
    if (statusWasOpen)
      SensorBlock();
    break;
  case 0x07:
    break;
  case 0x04:
    lightSource_[0] = c[1];
    lightSource_[1] = c[2];
    Queue({0x01});
    break;
  case 0x05:
    Queue({c[2], c[1]});
    break;
  case 0x08:
    Queue({personality_.codeByte});
    break;
  case 0x80:
    Queue({personality_.typeByte});
    break;
  case 0x09:
    started_ = true;
    startAddress_ = Word(c + 1);
    break;
  case 0x0C:
    mode_ = c[1];
    break;
  case 0x10:
  case 0x11:
    address_ = Word(c + 1);
    break;
  case 0x12:
    overload_ = (c[2] & 0x0F) * 16 + (c[1] & 0x0F);
    break;
  case 0x13:
    overload_ = c[1];
    Queue({static_cast<uint8_t>(CorruptCheck() ? c[1] ^ 0xFF : c[1])});
    break;
  case 0x22: {
    uint16_t v = dm_[address_++];
    Queue({static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)});
    break;
  }
  case 0x23:
    if (Features().checkedForms) {
      CheckedHeader(c);
    } else {
      uint32_t v = pm_[address_++];
      // Middle, high, low.
      Queue({static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>((v >> 16) & 0xFF),
             static_cast<uint8_t>(v & 0xFF)});
    }
    break;
  case 0x32:
    dm_[address_++] = Word(c + 1);
    break;
  case 0x33:
    // Low, high, middle.
    pm_[address_++] = (static_cast<uint32_t>(c[2]) << 16) | (static_cast<uint32_t>(c[3]) << 8) | c[1];
    break;
  case 0x20:
    BlockTransfer(c, n);
    break;
  case 0x38:
    Queue({io_});
    step_ = Step::IoExchange1;
    break;
  case 0x50:
    IdentificationShort();
    break;
  case 0x53:
    IdentificationLong();
    break;
  case 0x28:
    MemoryText(Word(c + 1), Features().memoryTextWords, 0);
    break;
  case 0x21:
    MemoryText(Word(c + 1), 65, 1);
    break;
  case 0x78:
  case 0x79:
    Accumulator(c, false, 0, false);
    if (op == 0x79 && Features().checkedForms)
      meanExpected_ = true;
    break;
  case 0x7A:
    Accumulator(c, true, Word(c + 10), false);
    break;
  case 0x76:
    BlockLoad(c, n);
    break;
  case 0x7B:
    NoiseSample();
    break;
  case 0x7C:
    NoiseStats(c[2]);
    break;
  case 0x81:
    // Base set-up: serial, pulse, shots per cycle; one byte back.
    Queue({kAck});
    break;
  case 0x82:
    break;
  case 0x90:
    Queue({kAck});
    break;
  case 0x84:
  case 0x86:
  case 0x88:
  case 0x89:
  case 0x8A:
    RunCycles(Word(c + 1));
    break;
  case 0x8F:
    RunCycles(Word(c + 3));
    break;
  case 0x8E: {
    uint16_t cycles = Word(c + 3);
    uint16_t sum = Sum16({static_cast<uint32_t>(c[1]) * 256u + c[2], cycles});
    bool accepted = Word(c + 5) == static_cast<uint16_t>(-sum) && !CorruptCheck();
    Queue({static_cast<uint8_t>(accepted ? kAck : 0x00)});
    if (accepted)
      RunCycles(cycles);
    break;
  }
  case 0x85:
    if (Features().checkedForms) {
      uint16_t word = Word(c + 3);
      bool accepted = Word(c + 1) == static_cast<uint16_t>(-word) && !CorruptCheck();
      Queue({static_cast<uint8_t>(accepted ? kAck : 0x00)});
      if (accepted)
        FlexReg(word);
    } else {
      FlexReg(Word(c + 1));
    }
    break;
  case 0x91:
    StartPlanned();
    break;
  case 0x92:
    overload_ = -1;
    Queue({kAck});
    break;
  case 0xA3:
    offsetDac_ = static_cast<uint16_t>(Word(c + 2) * 16);
    Queue({kAck});
    break;
  case 0xA5:
  case 0xA6:
    ReadAdc(c[1]);
    break;
  case 0xB0:
    Queue(personality_.programId);
    break;
  case 0xB3:
    StatusBlock();
    statusOpen_ = true;
    break;
  default:
    break;
  }
}

// ------------------------------------------------------ inspection, faults

void OtdrDevice::SetFaults(const OtdrFaults& faults)
{
  std::lock_guard guard(lock_);
  faults_ = faults;
}

OtdrFaults OtdrDevice::Faults() const
{
  std::lock_guard guard(lock_);
  return faults_;
}

bool OtdrDevice::TakeStalledWrite()
{
  std::lock_guard guard(lock_);
  if (faults_.stalledWrites <= 0)
    return false;
  --faults_.stalledWrites;
  return true;
}

void OtdrDevice::SetLed(bool on)
{
  std::lock_guard guard(lock_);
  led_ = on;
}

bool OtdrDevice::Led() const
{
  std::lock_guard guard(lock_);
  return led_;
}

uint32_t OtdrDevice::PmWord(uint16_t address) const
{
  std::lock_guard guard(lock_);
  return pm_[address];
}

uint16_t OtdrDevice::DmWord(uint16_t address) const
{
  std::lock_guard guard(lock_);
  return dm_[address];
}

void OtdrDevice::SetPmWord(uint16_t address, uint32_t value)
{
  std::lock_guard guard(lock_);
  pm_[address] = value & 0xFFFFFF;
}

void OtdrDevice::SetDmWord(uint16_t address, uint16_t value)
{
  std::lock_guard guard(lock_);
  dm_[address] = value;
}

bool OtdrDevice::ProgramStarted() const
{
  std::lock_guard guard(lock_);
  return started_;
}

uint16_t OtdrDevice::ProgramStartAddress() const
{
  std::lock_guard guard(lock_);
  return startAddress_;
}

uint8_t OtdrDevice::Register(uint8_t reg) const
{
  std::lock_guard guard(lock_);
  return regs_[reg];
}

uint16_t OtdrDevice::OffsetDac() const
{
  std::lock_guard guard(lock_);
  return offsetDac_;
}

uint8_t OtdrDevice::ModeRegister() const
{
  std::lock_guard guard(lock_);
  return mode_;
}

bool OtdrDevice::CoolerOn() const
{
  std::lock_guard guard(lock_);
  return coolerOn_;
}

double OtdrDevice::CoolerDrive() const
{
  std::lock_guard guard(lock_);
  return CoolerDriveAt(now_);
}

int64_t OtdrDevice::ShotCount() const
{
  std::lock_guard guard(lock_);
  return shots_;
}

std::vector<int64_t> OtdrDevice::Sums() const
{
  std::lock_guard guard(lock_);
  return sums_;
}

int32_t OtdrDevice::SoftResets() const
{
  std::lock_guard guard(lock_);
  return softResets_;
}

std::vector<uint8_t> OtdrDevice::DescriptionMemory() const
{
  std::lock_guard guard(lock_);
  return description_;
}
