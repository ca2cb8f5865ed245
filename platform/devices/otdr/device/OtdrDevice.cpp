// The simulated DSP: power-up, the link side (chunks in, replies out), the
// command parser, and what tests may inspect.
#include "otdr/device/OtdrDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "otdr/device/OtdrOp.h"
#include "otdr/device/OtdrWire.h"

using namespace otdrwire;

// Only the fibre is kept from the parsed link text; the acquisition and the file settings in the
// same description are dropped here. The lambda runs in the initialiser list, so fibre_ is
// complete before ColdBoot fills the memories and registers.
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

// Brings memories, registers, parser, reply queue and sums to the power-up state. Takes lock_
// itself, so a caller must not hold it. The clock, the injected faults, the LED, the foreign light
// and the counters of handshakes and soft resets are not touched here.
void OtdrDevice::ColdBoot()
{
  std::lock_guard guard(lock_);
  pm_.assign(kWords, 0);
  dm_.assign(kWords, 0);
  // Has to come after both memories are zeroed, or the assign to pm_ would wipe the text and
  // identity byte it stores.
  LoadRom();
  address_ = 0;
  started_ = false;
  startAddress_ = 0;
  // Held in the scale SetOffsetDac stores, sixteen times the word sent: 22528 is what a word of
  // 1408 gives.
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
  // Three characters go into each 24-bit word, and the last word is filled up with zeros: a text
  // of 7 characters takes 3 words, the third holding one character.
  for (size_t k = 0; 3 * k < t.size(); ++k) {
    auto at = [&](size_t i) -> uint32_t { return i < t.size() ? static_cast<uint8_t>(t[i]) : 0u; };
    uint32_t a = at(3 * k), b = at(3 * k + 1), c = at(3 * k + 2);
    // "ABC" becomes 0x414243 with textLoads and 0x434241 without. The order has to match how the
    // host unpacks the text at that level, or each group of three reads backwards.
    uint32_t word = Features().textLoads ? (a << 16) | (b << 8) | c : (c << 16) | (b << 8) | a;
    pm_[(personality_.fourthWord + k) & 0xFFFF] = word;
  }
  // The identity byte the program check compares with 0xB0's last byte.
  if (!personality_.programId.empty())
    pm_[kProgramIdAddress] = static_cast<uint32_t>(personality_.programId.back()) << 8;

  // Description layout: two '0' characters, the CRC of the unit text with its high byte first,
  // then the text from offset 4.
  const std::string& u = personality_.unitText;
  uint16_t crc = Crc16Xmodem(reinterpret_cast<const uint8_t*>(u.data()), u.size());
  description_.assign(kDescriptionSize, 0);
  description_[0] = '0';
  description_[1] = '0';
  description_[2] = static_cast<uint8_t>(crc >> 8);
  description_[3] = static_cast<uint8_t>(crc & 0xFF);
  // The limit of size minus 5 takes off the 4 header bytes and one more, so the last byte stays
  // zero and even a cut text is terminated.
  std::memcpy(description_.data() + 4, u.data(), std::min(u.size(), kDescriptionSize - 5));
}

void OtdrDevice::ResetRegisters()
{
  // sizeof covers the registers only while regs_ is a true array; with a pointer or a vector it
  // would clear the wrong number of bytes.
  std::memset(regs_, 0, sizeof regs_);
  mode_ = 0;
  // -1 means that no overload value is set, the same state ClearOverload leaves; 0 is a value the
  // host can send.
  overload_ = -1;
  io_ = 0;
  lightSource_[0] = lightSource_[1] = 0;
  shutterOpen_ = false;
  coolerOn_ = false;
}

// ---------------------------------------------------------------- the link

void OtdrDevice::Receive(const uint8_t* data, size_t size, uint64_t nowMs)
{
  // One call is one chunk, and chunk borders matter: soft reset, handshake and the awaited mean
  // are looked for at the start of a chunk before anything reaches the parser. Bytes inside a
  // longer stream are taken as commands instead.
  std::lock_guard guard(lock_);
  // The clock only moves forward; an older nowMs leaves it where it is.
  now_ = std::max(now_, nowMs);
  if (cycleRunning_ && now_ >= cycleReadyMs_)
    cycleRunning_ = false;
  // Compared as a prefix without the array's last byte, and ahead of the parser, so it works even
  // when a half-received command is waiting. Up to kSoftResetLength bytes belong to the reset; the
  // rest of the chunk is parsed as commands after it.
  if (size >= sizeof kSoftReset - 1 && std::memcmp(data, kSoftReset, sizeof kSoftReset - 1) == 0) {
    size_t used = std::min(size, kSoftResetLength);
    SoftReset();
    Feed(data + used, size - used);
    return;
  }
  // Unlike the soft reset, the whole chunk has to match: a handshake with further bytes attached
  // goes to the parser.
  if (size == sizeof kLinkHandshake && std::memcmp(data, kLinkHandshake, size) == 0) {
    LinkHandshake();
    return;
  }
  // AccumulateChecked arms this on levels with checked forms. The flag lasts for one chunk:
  // exactly two bytes, with no command or step pending, are the mean for the Accumulator; a chunk
  // of 3 bytes is parsed as commands and the mean is no longer awaited.
  if (meanExpected_) {
    meanExpected_ = false;
    if (in_.empty() && step_ == Step::None && size == 2) {
      Accumulator(nullptr, true, Word(data), true);
      return;
    }
  }
  Feed(data, size);
}

// Appends and parses as far as the bytes reach. An incomplete command stays in in_ and is
// completed by a later chunk. The loop ends because each true from ParseOne has consumed bytes or
// closed a step.
void OtdrDevice::Feed(const uint8_t* data, size_t size)
{
  in_.insert(in_.end(), data, data + size);
  while (ParseOne()) {}
}

// Hands out replies that are ready, several in one call if they fit. A reply larger than the room
// left is split, with outOffset_ marking the place: 10 bytes read with max 4 come as 4, 4 and 2.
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
    // r refers to the front element, so it must not be used after the pop. The offset belongs to
    // the front reply and restarts with the next one.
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
  // The front reply is the earliest, because Queue never gives a later reply an earlier time. The
  // time may already have passed if the reply was not collected.
  return out_.front().readyMs;
}

void OtdrDevice::LineReset(uint64_t nowMs)
{
  std::lock_guard guard(lock_);
  now_ = std::max(now_, nowMs);
  DropLine();
}

// Needs lock_ held and now_ up to date; it does not lock because LinkHandshake reaches it from
// inside Receive. Forgets pending input and uncollected replies, but keeps memories and registers.
void OtdrDevice::DropLine()
{
  in_.clear();
  step_ = Step::None;
  statusOpen_ = ringArmed_ = meanExpected_ = false;
  out_.clear();
  outOffset_ = 0;
  // A cycle cut off before its ready time counts as never run, so the sums and shot count from
  // before it return. With cycleReadyMs_ 500, a drop at 400 restores them and a drop at 500 keeps
  // the new ones.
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
  // Must follow DropLine, which empties out_ and would take this reply with it.
  Queue({personality_.linkCode});
}

// Takes the second data byte of the last OpticalSwitch command: 0x50 gives 5, and the result lies
// between 0 and 15.
int32_t OtdrDevice::LightSource() const
{
  std::lock_guard guard(lock_);
  // The number rides in the high nibble of the low byte.
  return lightSource_[1] >> 4;
}

bool OtdrDevice::VflOn() const
{
  // LightSource takes lock_, so locking here as well would take it twice in one thread.
  const int32_t source = LightSource();
  // A vflSource of 0 stands for no such source. Without the first test, such a personality would
  // report the light on whenever source 0 is selected, as after power-up.
  return personality_.vflSource != 0 && source == personality_.vflSource;
}

void OtdrDevice::SetForeignLight(std::optional<double> dBm)
{
  std::lock_guard guard(lock_);
  foreignLightDbm_ = dBm;
}

std::optional<double> OtdrDevice::ForeignLight() const
{
  std::lock_guard guard(lock_);
  return foreignLightDbm_;
}

int32_t OtdrDevice::LinkHandshakes() const
{
  std::lock_guard guard(lock_);
  return linkHandshakes_;
}

// Every reply queued here passes the fault counters first, then gets its time. Expects lock_ to be
// held. A lost reply does not use up a short one, since it returns before that test.
void OtdrDevice::Queue(std::vector<uint8_t> bytes, uint64_t readyMs)
{
  if (faults_.lostReplies > 0) {
    --faults_.lostReplies;
    return;
  }
  if (faults_.shortReplies > 0) {
    --faults_.shortReplies;
    // A negative droppedBytes counts as 0. With 3 to drop, a reply of 10 bytes keeps its first 7
    // and one of 2 bytes vanishes.
    size_t drop = static_cast<size_t>(std::max(faults_.droppedBytes, 0));
    bytes.resize(bytes.size() > drop ? bytes.size() - drop : 0);
  }
  // An empty reply would make NextReplyTime announce a time at which there is nothing to read.
  if (bytes.empty())
    return;
  // Strictly in order: nothing overtakes a reply that is not ready yet.
  uint64_t ready = std::max(readyMs, now_);
  // With the last reply due at 500, a new one ready at 200 is also set to 500. TakeReply and
  // NextReplyTime look only at the front and rely on this.
  if (!out_.empty())
    ready = std::max(ready, out_.back().readyMs);
  out_.push_back(Reply{std::move(bytes), ready});
}

// Uses up one fault for each call that returns true, so a command should ask once per check it
// answers.
bool OtdrDevice::CorruptCheck()
{
  if (faults_.badChecks <= 0)
    return false;
  --faults_.badChecks;
  return true;
}

// -------------------------------------------------------------- the parser

// One row a command: its length at each level and what it does. 0x20 and
// 0x76 carry their length inside and are measured as they come.
struct OtdrDevice::Command {
  Op op;
  uint8_t plain;    // bytes without the checked forms
  uint8_t checked;  // bytes in the checked forms
  // Bytes a command that carries its length needs (0: not yet known).
  long (*measure)(const std::vector<uint8_t>& in);
  // Runs under the lock taken by Receive. r.c[0] is the command byte itself, so parameters start
  // at r.c[1].
  void (*run)(OtdrDevice& d, const Received& r);
};

namespace {

// Reads are the 6 header bytes alone; writes carry their data behind the header. Bit 0 of the
// second byte picks 3-byte words over 2-byte ones: 0x81 with a count of 10 gives 6 + 30 = 36
// bytes.
long BlockTransferLength(const std::vector<uint8_t>& in)
{
  // The count ends at byte 5, so the length is unknown before six bytes are in; 0 makes ParseOne
  // wait.
  if (in.size() < 6)
    return 0;
  bool write = (in[1] & 0x80) != 0;
  long width = (in[1] & 1) ? 3 : 2;
  return 6 + (write ? width * Word(&in[4]) : 0);
}

long BlockLoadLength(const std::vector<uint8_t>& in)
{
  if (in.size() < 10)
    return 0;
  // The top two bits of byte 8 decide: 0x45 gives 1 and so 12 bytes, 0xC0 gives 3 and so 10.
  return (in[8] >> 6) == 1 ? 12 : 10;
}

}  // namespace

// Returns nullptr for an unknown byte, which CommandLength turns into -1. A new command needs only
// a row here, but its lengths must be exact: a wrong one shifts the start of every command behind
// it.
const OtdrDevice::Command* OtdrDevice::FindCommand(uint8_t op)
{
  using R = const Received&;
  static constexpr Command kCommands[] = {
      {Op::RingOffset, 1, 1, nullptr,
       [](OtdrDevice& d, R) {
         // Answers once per arming; an unarmed request gets no reply.
         if (d.ringArmed_) {
           d.ringArmed_ = false;
           d.Queue({0x00, 0x00});  // ring position 0: the device stores by position
         }
       }},
      {Op::Sensors, 1, 1, nullptr,
       [](OtdrDevice& d, R r) {
         // Valid only directly after Status; otherwise the byte is consumed without an answer.
         if (r.statusWasOpen)
           d.SensorBlock();
       }},
      {Op::OpticalSwitch, 3, 3, nullptr,
       [](OtdrDevice& d, R r) {
         d.lightSource_[0] = r.c[1];
         d.lightSource_[1] = r.c[2];
         d.Queue({0x01});
       }},
      {Op::Period, 3, 3, nullptr,
       [](OtdrDevice& d, R r) {
         // Echoes the two parameter bytes swapped: 12 34 comes back as 34 12.
         d.Queue({r.c[2], r.c[1]});
       }},
      {Op::Idle, 1, 1, nullptr, [](OtdrDevice&, R) {}},
      {Op::CodeQuery, 1, 1, nullptr, [](OtdrDevice& d, R) { d.Queue({d.personality_.codeByte}); }},
      {Op::StartProgram, 3, 3, nullptr,
       [](OtdrDevice& d, R r) {
         d.started_ = true;
         d.startAddress_ = Word(r.c + 1);
       }},
      {Op::SetMode, 2, 2, nullptr, [](OtdrDevice& d, R r) { d.mode_ = r.c[1]; }},
      {Op::DmAddress, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.address_ = Word(r.c + 1); }},
      {Op::PmAddress, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.address_ = Word(r.c + 1); }},
      {Op::SetOverload, 3, 3, nullptr,
       [](OtdrDevice& d, R r) { d.overload_ = (r.c[2] & 0x0F) * 16 + (r.c[1] & 0x0F); }},
      {Op::SetOverloadChecked, 2, 2, nullptr,
       [](OtdrDevice& d, R r) {
         // The value is stored whatever the check does; a bad-check fault spoils only the echo, so
         // 0x3A is set but comes back as 0xC5.
         d.overload_ = r.c[1];
         d.Queue({static_cast<uint8_t>(d.CorruptCheck() ? r.c[1] ^ 0xFF : r.c[1])});
       }},
      {Op::BlockTransfer, 0, 0, BlockTransferLength, [](OtdrDevice& d, R r) { d.BlockTransfer(r.c, r.n); }},
      {Op::DescriptionWords, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.MemoryText(Word(r.c + 1), 65, 1); }},
      {Op::ReadDm, 1, 1, nullptr,
       [](OtdrDevice& d, R) {
         // DmAddress and PmAddress set the same address_, and each word read or written moves it
         // on, so switching memories needs a new address. The low byte goes first: 0x1234 is sent
         // as 34 12.
         uint16_t v = d.dm_[d.address_++];
         d.Queue({static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)});
       }},
      {Op::ReadPm, 1, 7, nullptr,
       [](OtdrDevice& d, R r) {
         if (d.Features().checkedForms) {
           d.CheckedHeader(r.c);
           return;
         }
         // 0x123456 is sent as 34 12 56, while WritePm expects the same word as 56 12 34; the two
         // orders must not be unified.
         uint32_t v = d.pm_[d.address_++];
         // Middle, high, low.
         d.Queue({static_cast<uint8_t>((v >> 8) & 0xFF), static_cast<uint8_t>((v >> 16) & 0xFF),
                  static_cast<uint8_t>(v & 0xFF)});
       }},
      {Op::DescriptionText, 3, 3, nullptr,
       [](OtdrDevice& d, R r) { d.MemoryText(Word(r.c + 1), d.Features().memoryTextWords, 0); }},
      {Op::WriteDm, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.dm_[d.address_++] = Word(r.c + 1); }},
      {Op::WritePm, 4, 4, nullptr,
       [](OtdrDevice& d, R r) {
         // Low, high, middle.
         d.pm_[d.address_++] = (static_cast<uint32_t>(r.c[2]) << 16) | (static_cast<uint32_t>(r.c[3]) << 8) | r.c[1];
       }},
      {Op::IoExchange, 1, 1, nullptr,
       [](OtdrDevice& d, R) {
         d.Queue({d.io_});
         // The next two bytes from the host now belong to the exchange, whatever commands they
         // would otherwise be.
         d.step_ = Step::IoExchange1;
       }},
      {Op::IdentShort, 1, 1, nullptr, [](OtdrDevice& d, R) { d.IdentificationShort(); }},
      {Op::IdentLong, 1, 1, nullptr, [](OtdrDevice& d, R) { d.IdentificationLong(); }},
      {Op::BlockLoad, 0, 0, BlockLoadLength, [](OtdrDevice& d, R r) { d.BlockLoad(r.c, r.n); }},
      {Op::Accumulate, 10, 10, nullptr, [](OtdrDevice& d, R r) { d.Accumulator(r.c, false, 0, false); }},
      {Op::AccumulateChecked, 10, 10, nullptr,
       [](OtdrDevice& d, R r) {
         d.Accumulator(r.c, false, 0, false);
         if (d.Features().checkedForms)
           d.meanExpected_ = true;
       }},
      {Op::Squares, 12, 12, nullptr, [](OtdrDevice& d, R r) { d.Accumulator(r.c, true, Word(r.c + 10), false); }},
      {Op::NoiseSample, 1, 1, nullptr, [](OtdrDevice& d, R) { d.NoiseSample(); }},
      {Op::NoiseStats, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.NoiseStats(r.c[2]); }},
      {Op::TypeQuery, 1, 1, nullptr, [](OtdrDevice& d, R) { d.Queue({d.personality_.typeByte}); }},
      // Base set-up: serial, pulse, shots per cycle; one byte back.
      {Op::BaseSetup, 5, 5, nullptr, [](OtdrDevice& d, R) { d.Queue({kAck}); }},
      {Op::BufferSetup, 11, 11, nullptr, [](OtdrDevice&, R) {}},
      {Op::Cycles2Kind1, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.RunCycles(Word(r.c + 1)); }},
      {Op::FlexReg, 3, 5, nullptr,
       [](OtdrDevice& d, R r) {
         if (!d.Features().checkedForms) {
           d.FlexReg(Word(r.c + 1));
           return;
         }
         uint16_t word = Word(r.c + 3);
         // The first word must be the two's complement of the second: 0x1234 needs 0xEDCC.
         // CorruptCheck stands last so that a fault is spent only on a command that would have
         // been accepted.
         bool accepted = Word(r.c + 1) == static_cast<uint16_t>(-word) && !d.CorruptCheck();
         d.Queue({static_cast<uint8_t>(accepted ? kAck : 0x00)});
         if (accepted)
           d.FlexReg(word);
       }},
      {Op::Cycles2Kind2, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.RunCycles(Word(r.c + 1)); }},
      {Op::Cycles4, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.RunCycles(Word(r.c + 1)); }},
      {Op::Cycles8, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.RunCycles(Word(r.c + 1)); }},
      {Op::Cycles2Kind4, 3, 3, nullptr, [](OtdrDevice& d, R r) { d.RunCycles(Word(r.c + 1)); }},
      {Op::CyclesChecked, 7, 7, nullptr,
       [](OtdrDevice& d, R r) {
         uint16_t cycles = Word(r.c + 3);
         uint16_t sum = Sum16({static_cast<uint32_t>(r.c[1]) * 256u + r.c[2], cycles});
         // The last word must be the negated Sum16 of the first word and the cycle count; a Sum16
         // of 0x0112 needs 0xFEEE.
         bool accepted = Word(r.c + 5) == static_cast<uint16_t>(-sum) && !d.CorruptCheck();
         // Queued before RunCycles, because replies keep their order and the acknowledgement would
         // otherwise wait behind whatever the cycles queue.
         d.Queue({static_cast<uint8_t>(accepted ? kAck : 0x00)});
         if (accepted)
           d.RunCycles(cycles);
       }},
      {Op::Cycles, 5, 5, nullptr, [](OtdrDevice& d, R r) { d.RunCycles(Word(r.c + 3)); }},
      {Op::SampleSetup, 7, 7, nullptr, [](OtdrDevice& d, R) { d.Queue({kAck}); }},
      {Op::StartPlan, 1, 1, nullptr, [](OtdrDevice& d, R) { d.StartPlanned(); }},
      {Op::ClearOverload, 1, 1, nullptr,
       [](OtdrDevice& d, R) {
         d.overload_ = -1;
         d.Queue({kAck});
       }},
      {Op::SetOffsetDac, 4, 4, nullptr,
       [](OtdrDevice& d, R r) {
         // Scaled by 16: a word of 4095 is stored as 65520, the largest that fits in 16 bits.
         d.offsetDac_ = static_cast<uint16_t>(Word(r.c + 2) * 16);
         d.Queue({kAck});
       }},
      {Op::ReadAdc, 2, 2, nullptr, [](OtdrDevice& d, R r) { d.ReadAdc(r.c[1]); }},
      {Op::ReadAdcChecked, 2, 2, nullptr, [](OtdrDevice& d, R r) { d.ReadAdc(r.c[1]); }},
      {Op::ProgramId, 1, 1, nullptr, [](OtdrDevice& d, R) { d.Queue(d.personality_.programId); }},
      {Op::Status, 1, 1, nullptr,
       [](OtdrDevice& d, R) {
         d.StatusBlock();
         // Execute has cleared the flag before this handler runs, so setting it here lasts until
         // the next command.
         d.statusOpen_ = true;
       }},
  };
  for (const Command& c : kCommands)
    if (static_cast<uint8_t>(c.op) == op)
      return &c;
  return nullptr;
}

// Needs at least one byte in in_. Gives the whole length including the command byte, 0 while a
// self-measuring command is still too short, or -1 for an unknown one.
long OtdrDevice::CommandLength() const
{
  const Command* command = FindCommand(in_[0]);
  if (!command)
    return -1;
  if (command->measure)
    return command->measure(in_);
  return Features().checkedForms ? command->checked : command->plain;
}

bool OtdrDevice::ParseOne()
{
  if (in_.empty())
    return false;
  // An open step takes its bytes raw, before any command lookup, since data bytes may equal
  // command bytes.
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
    // Program words take 4 bytes each here and data words 2, so a count of 10 needs 40 or 20.
    // Nothing is consumed until all of them are in.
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
  // Copied out and removed before it runs, so the handler's pointer does not depend on what
  // happens to in_.
  std::vector<uint8_t> command(in_.begin(), in_.begin() + length);
  in_.erase(in_.begin(), in_.begin() + length);
  Execute(command.data(), command.size());
  return true;
}

void OtdrDevice::Execute(const uint8_t* c, size_t n)
{
  // A status exchange stays open only for the byte that completes it.
  const bool statusWasOpen = statusOpen_;
  // Cleared before the handler runs, not after, or the Status command could not leave it open.
  statusOpen_ = false;
  if (const Command* command = FindCommand(c[0]))
    command->run(*this, Received{c, n, statusWasOpen});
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

// Each true uses up one stalled write; the caller has to act on it, as nothing is held back here.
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
  // Program words are three bytes wide; higher bits would not survive a transfer over the link.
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
  // Evaluated at the device's own clock, which moves with the times callers pass in and not with
  // real time.
  return CoolerDriveAt(now_);
}

// May include a cycle that is still running, which DropLine can take back.
int64_t OtdrDevice::ShotCount() const
{
  std::lock_guard guard(lock_);
  return shots_;
}

std::vector<int64_t> OtdrDevice::Sums() const
{
  std::lock_guard guard(lock_);
  // A copy made under the lock, so later cycles do not change what the caller holds.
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
