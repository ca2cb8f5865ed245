// The hardware command primitives: register writes, probes, the soft reset,
// overload steps, sensor and offset converter access, the I/O port exchange,
// the description memory, and the report-and-recover path of every failure.
#include <cstdio>
#include <string>

#include "TMeasDeviceRoot.h"
#include "link/TIdentDevCom.h"

using measwire::Byte;
using measwire::kAck;
using measwire::Op;

namespace {

// CRC-16/XMODEM: polynomial 0x1021, most significant bit first, start 0.
uint16_t Crc16Xmodem(const uint8_t* data, size_t size)
{
  // The register starts at 0, so an empty text has check 0. The single byte 0x01 enters as 0x0100,
  // moves up to 0x8000 in seven shifts, and the eighth applies the polynomial, giving 0x1021.
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

}  // namespace

// ---------------------------------------------------------------- the link

int32_t TMeasDeviceRoot::Send(const void* bytes, int32_t count)
{
  // Without a port the result is 0, the same as a transfer that moved nothing, so callers that
  // must tell the two apart test Port first.
  return Port ? Port->Write(static_cast<const char*>(bytes), count) : 0;
}

int32_t TMeasDeviceRoot::SendByte(uint8_t value) { return Port ? Port->SendByte(value) : 0; }

int32_t TMeasDeviceRoot::SendWord(uint16_t value) { return Port ? Port->SendWord(value) : 0; }

int32_t TMeasDeviceRoot::Receive(void* into, int32_t count)
{
  return Port ? Port->Read(static_cast<char*>(into), count) : 0;
}

int32_t TMeasDeviceRoot::ReceiveByte(uint8_t& out) { return Port ? Port->ReadByte(out) : 0; }

int32_t TMeasDeviceRoot::ReceiveWord(uint16_t& out) { return Port ? Port->ReadWord(out) : 0; }

int32_t TMeasDeviceRoot::ReceiveWordBE(uint16_t& out) { return Port ? Port->ReadWordBE(out) : 0; }

void TMeasDeviceRoot::Pause(int32_t ms)
{
  if (Port)
    Port->Sleep(ms);
}

void TMeasDeviceRoot::WakeLink()
{
  if (Port)
    Port->WakeUp();
}

void TMeasDeviceRoot::SetLinkLed(bool on)
{
  if (Port)
    Port->SetLed(on ? 1 : 0);
}

int32_t TMeasDeviceRoot::LinkMaxBlock() const { return Port ? Port->GetMaxBlock() : 0; }

int32_t TMeasDeviceRoot::LinkSpeed() const { return Port ? Port->GetSpeed() : 0; }

int32_t TMeasDeviceRoot::LinkSpeedOverride() const { return Port ? Port->SpeedOverride : 0; }

void TMeasDeviceRoot::SetLinkSpeedOverride(int32_t speed)
{
  if (Port)
    Port->SpeedOverride = speed;
}

void TMeasDeviceRoot::SetLinkExchangeSpeed(int32_t speed)
{
  if (Port)
    Port->ExchangeSpeed = speed;
}

// The code byte picks the record form, so it has to be set before this call, as IdentifyDevice
// does.
int32_t TMeasDeviceRoot::ReadIdentification(uint8_t* block)
{
  TIdentDevCom records;
  bool ok = false;
  if (Port)
    ok = CodeByte() >= devinfo::kLongRecordCode ? records.ReadLongRecord(*Port, block)
                                                : records.ReadShortRecord(*Port, block);
  if (!ok) {
    // Zeroing both serial number bytes keeps a failed read from leaving an earlier number in the
    // caller's block.
    block[devinfo::kSerialNumber] = 0;
    block[devinfo::kSerialNumber + 1] = 0;
    ErrorCode = 7;
    return 0;
  }
  return 1;
}

// ------------------------------------------------------------ the commands

bool TMeasDeviceRoot::TypeQuery(uint8_t& out)
{
  // Neither this query nor CodeQuery touches ErrorCode. The caller picks the error number that
  // fits its own step.
  if (!Port || SendOp(Op::TypeQuery) == 0)
    return false;
  return ReceiveByte(out) != 0;
}

bool TMeasDeviceRoot::CodeQuery(uint8_t& out)
{
  if (!Port)
    return false;
  SendOp(Op::CodeQuery);
  return ReceiveByte(out) != 0;
}

int32_t TMeasDeviceRoot::Identify(uint8_t& out)
{
  // A pending error gives 0 with out cleared. Having no port counts as success and leaves out as
  // it was, which lets BootDsp run through without a device.
  if (ErrorCode != 0) {
    out = 0;
    return 0;
  }
  if (!Port)
    return 1;
  return CodeQuery(out) ? 1 : 0;
}

int32_t TMeasDeviceRoot::FlexReg(uint16_t word)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  const uint8_t hi = static_cast<uint8_t>(word >> 8), lo = static_cast<uint8_t>(word & 0xFF);
  if (!Features().checkedForms) {
    const uint8_t cmd[3] = {Byte(Op::FlexReg), hi, lo};
    return Send(cmd, 3) ? 1 : 0;
  }
  // The checked form sends the negated word ahead of the word itself, so the two add up to 0
  // modulo 65536. For 0x1234 the bytes after the opcode are ED CC 12 34.
  const uint16_t neg = static_cast<uint16_t>(-word);
  const uint8_t cmd[5] = {Byte(Op::FlexReg), static_cast<uint8_t>(neg >> 8), static_cast<uint8_t>(neg & 0xFF), hi, lo};
  Send(cmd, 5);
  uint8_t answer = 0;
  if (ReceiveByte(answer) == 0) {
    ErrorCode = 1;
    return 0;
  }
  if (answer != kAck) {
    // ErrorCode is set before the report so that ReportDeviceError skips its probe and goes
    // straight to the soft reset. That reset may clear ErrorCode again, so the result 0 is what
    // tells the caller that the write failed.
    ErrorCode = 36;
    ReportDeviceError("CRC_FlexReg", answer);
    return 0;
  }
  return 1;
}

int32_t TMeasDeviceRoot::SetOverload(int32_t high, int32_t low)
{
  if (ErrorCode != 0)
    return 0;
  // Both levels share one number, for example high 2 and low 3 give 35 (0x23). An unchanged step,
  // or a unit with fewer than three levels, counts as done without any traffic.
  const int32_t step = high * 16 + low;
  if (OvlLevels < 3 || step == LastOverload)
    return 1;
  if (!Port)
    return 0;
  LastOverload = step;
  // The plain form sends the levels as separate bytes, low first, and waits for no answer. The
  // checked form below packs them into one byte and expects it echoed.
  if (!Features().checkedForms) {
    const uint8_t cmd[3] = {Byte(Op::SetOverload), static_cast<uint8_t>(low), static_cast<uint8_t>(high)};
    Send(cmd, 3);
    return 1;
  }
  const uint8_t sent = static_cast<uint8_t>(step);
  const uint8_t cmd[2] = {Byte(Op::SetOverloadChecked), sent};
  Send(cmd, 2);
  uint8_t echo = 0;
  if (ReceiveByte(echo) == 0) {
    ErrorCode = 1;
    ReportDeviceError("cmdOVL", sent);
    return 0;
  }
  if (echo != sent) {
    ErrorCode = 33;
    ReportDeviceError("crcOVL", static_cast<uint8_t>(echo - sent));
    return 0;
  }
  return 1;
}

int32_t TMeasDeviceRoot::ClearOverload()
{
  if (ErrorCode != 0 || !Port)
    return 0;
  // Non-negative levels cannot combine to -1, so the next SetOverload is sent even if it asks for
  // the step used before.
  LastOverload = -1;
  SendOp(Op::ClearOverload);
  uint8_t b = 0;
  return ReceiveByte(b) != 0 ? 1 : 0;
}

int32_t TMeasDeviceRoot::ReadAdc(uint8_t channel, uint16_t& value)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  if (Features().checkedForms) {
    const uint8_t cmd[2] = {Byte(Op::ReadAdcChecked), channel};
    Send(cmd, 2);
    uint8_t b[4] = {};
    // A short reply leaves value and ErrorCode untouched, so only the result shows that there is
    // no reading.
    if (Receive(b, 4) < 4)
      return 0;
    value = static_cast<uint16_t>(b[0] + 256 * b[1]);
    // The second word must equal the reading plus the channel, modulo 65536. Reading 0x1234 on
    // channel 5 arrives as 34 12 39 12, low bytes first.
    if (static_cast<uint16_t>(b[2] + 256 * b[3]) != static_cast<uint16_t>(value + channel)) {
      ErrorCode = 33;
      ReportDeviceError("CRC_ADC", channel);
      // A reading that failed its check is no reading, whatever the
      // recovery left in ErrorCode.
      return 0;
    }
    return 1;
  }
  const uint8_t cmd[2] = {Byte(Op::ReadAdc), channel};
  Send(cmd, 2);
  return ReceiveWord(value) != 0 ? 1 : 0;
}

int32_t TMeasDeviceRoot::SetOffsetDac(int32_t value)
{
  if (ErrorCode != 0)
    return 0;
  if (!Features().hostOffsetDac)
    return 1;
  if (!Port)
    return 0;
  // The division drops the lowest four bits: 4096 becomes 256, sent as the bytes 1 and 0. Values
  // below 16 in magnitude become 0.
  return SendOffsetDacWord(static_cast<uint16_t>(value / 16));
}

int32_t TMeasDeviceRoot::SendOffsetDacWord(uint16_t w)
{
  const uint8_t cmd[4] = {Byte(Op::SetOffsetDac), 1, static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)};
  Send(cmd, 4);
  uint8_t b = 0;
  // Only the arrival of the answer counts; its value is not examined.
  if (ReceiveByte(b) == 0) {
    ErrorCode = 27;
    return 0;
  }
  return 1;
}

int32_t TMeasDeviceRoot::SetPathBits()
{
  if (ErrorCode != 0)
    return 0;
  if (Unit->TL != 2)
    return 1;
  if (!Port)
    return 0;
  // The mask is one bit, placed by the active laser: laser 1 gives 8. If the second byte read is
  // 0xFF, the byte sent back is 0x33 | 8 = 0x3B.
  const uint8_t mask = static_cast<uint8_t>((4 << Unit->ActiveLaser) % 256);
  uint8_t b0 = 0, b1 = 0;
  SendOp(Op::IoExchange);
  int32_t got = ReceiveByte(b0);
  // Reads and writes alternate here, and both bytes go out even after a failed read. The failure
  // is reported only once the exchange is over.
  SendByte(static_cast<uint8_t>(b0 | 0xCC));
  if (got != 0)
    got = ReceiveByte(b1);
  SendByte(static_cast<uint8_t>((b1 & 0x33) | mask));
  if (got == 0)
    ErrorCode = 13;
  return got;
}

int32_t TMeasDeviceRoot::ReadMemoryText(int32_t mode, uint16_t address, char* buffer, int32_t length, bool textMode)
{
  if (ErrorCode != 0 || !Port)
    return -1;
  const int32_t chunk = mode == 2 ? 256 : 64;
  int32_t copied = 0;
  uint32_t addr = address;
  std::string reply;
  while (copied < length) {
    uint16_t word = 0;
    Op opcode = Op::DescriptionText;
    // Address bits 8 to 10 move up by one place while the low byte stays. Address 0x140 becomes
    // 0x40 + 0x200 + 0xA000 = 0xA240.
    if (mode == 1)
      word = static_cast<uint16_t>((addr & 0xFF) + 2 * (addr & 0x700) + 0xA000);
    else if (mode == 2)
      word = static_cast<uint16_t>(addr);
    else {
      opcode = Op::DescriptionWords;
      word = static_cast<uint16_t>(addr / 4);
    }
    const uint8_t cmd[3] = {Byte(opcode), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
    Send(cmd, 3);
    // Mode 3 answers with one byte more than the chunk. It has to be read to keep the link in
    // step, but the copy loop leaves it out.
    const int32_t want = chunk + (mode == 3 ? 1 : 0);
    reply.assign(static_cast<size_t>(want), '\0');
    if (Receive(reply.data(), want) < want)
      return -1;
    for (int32_t i = 0; i < chunk && copied < length; ++i) {
      // Text mode stops before the zero and does not store it, so the caller's buffer must already
      // be zero-filled if it is to be used as a string.
      if (textMode && reply[static_cast<size_t>(i)] == '\0')
        return copied;
      buffer[copied++] = reply[static_cast<size_t>(i)];
    }
    addr += static_cast<uint32_t>(chunk);
  }
  return copied;
}

int32_t TMeasDeviceRoot::ReadMemoryRecord(int32_t mode, TString& text)
{
  const int32_t head = mode == 2 ? 512 : 64;
  // Room for the whole description and its terminating zero.
  std::string raw(static_cast<size_t>(head), '\0');
  // The head is read with text mode off because a check byte may be zero, which would otherwise
  // end the read early.
  const int32_t got = ReadMemoryText(mode, 0, raw.data(), head, false);
  if (got < head)
    return -1;
  // The mark is "00" in the first two bytes; the third is the check word's
  // high byte, which may take any value.
  if (raw[0] != '0' || raw[1] != '0')
    return -1;
  const uint16_t check = static_cast<uint16_t>(static_cast<uint8_t>(raw[2]) * 256 + static_cast<uint8_t>(raw[3]));
  // The zero fill terminates the text: at most 60 + 1984 = 2044 bytes, or 508 from the long head,
  // are written into 2049.
  std::string body(2048 + 1, '\0');
  std::memcpy(body.data(), raw.data() + 4, static_cast<size_t>(head - 4));
  int32_t count = got;
  if (head == 64) {
    // The first 64 bytes held four bytes of mark and check word and 60 of text, so memory address
    // 64 continues at body offset 60.
    const int32_t more = ReadMemoryText(mode, 64, body.data() + 60, 1984, true);
    if (more < 0)
      return -1;
    count += more;
  }
  const size_t length = std::strlen(body.c_str());
  // A wrong check gives 0, while a failed read or a missing mark gives -1. In either case text
  // keeps its old value.
  if (Crc16Xmodem(reinterpret_cast<const uint8_t*>(body.data()), length) != check)
    return 0;
  text = TString(body.c_str());
  // The count is the number of bytes read, including the four before the text, not the length of
  // the text.
  return count;
}

int32_t TMeasDeviceRoot::SoftReset(uint8_t& code)
{
  code = 0;
  if (ErrorCode != 0 || !Port)
    return 0;
  // The reset word moves up four bits and the low four are filled with ones: 0x0123 is sent as
  // 0x123F.
  const uint16_t w = static_cast<uint16_t>(ResetWord() * 16 + 15);
  uint8_t cmd[12] = {
      's', 'o', 'f', 't', 'r', 'e', 's', 'e', 't', 0x18, static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)};
  Send(cmd, 12);
  uint8_t answer = 0;
  if (ReceiveByte(answer) == 0)
    return 0;
  if (ErrorCode != 0)
    return 0;
  SendOp(Op::CodeQuery);
  // The reset alone proves little, so the code is asked for afterwards and handed back for the
  // caller to compare with the expected one.
  return ReceiveByte(code) != 0 ? 1 : 0;
}

int32_t TMeasDeviceRoot::ReportDeviceError(const char* tag, int64_t number)
{
  char text[64];
  std::snprintf(text, sizeof text, "%ld ", static_cast<long>(number));
  std::string line = text;
  // With no error pending, a device that still answers with its known code needs no reset, and the
  // event is only logged. Silence or a different code leads to the recovery below.
  if (ErrorCode == 0) {
    uint8_t probe = 0;
    bool same = true;
    if (Port) {
      SendOp(Op::CodeQuery);
      same = ReceiveByte(probe) != 0 && probe == CodeByte();
    }
    if (same) {
      LogError(tag, line.c_str());
      return ErrorCode;
    }
  }
  // SoftReset refuses to run while an error is pending, so the error must be cleared first. After
  // a successful recovery it stays cleared.
  ErrorCode = 0;
  uint8_t code = 0;
  if (SoftReset(code) != 0 && code == CodeByte()) {
    line += "SftR+";
    LogError(tag, line.c_str());
    return ErrorCode;
  }
  ErrorCode = 1;
  line += "errSftR";
  LogError(tag, line.c_str());
  return 1;
}
