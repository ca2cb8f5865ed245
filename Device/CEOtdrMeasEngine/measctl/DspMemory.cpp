// The signal processor's two memories: word access, block transfers
// (checked at level 3), the counter reply, the firmware text, and the
// identification and binding of the root device.
#include <string>
#include <vector>

#include "TMeasDeviceRoot.h"

using measwire::Byte;
using measwire::Op;

namespace {

// Only the first character counts, and a null kind is neither memory. WordBytes gives 2 for
// anything that is not program memory, so callers check IsMemory first.
bool IsProgram(const char* kind) { return kind && kind[0] == 'P'; }
bool IsMemory(const char* kind) { return kind && (kind[0] == 'P' || kind[0] == 'D'); }
int32_t WordBytes(const char* kind) { return IsProgram(kind) ? 3 : 2; }

}  // namespace

int32_t TMeasDeviceRoot::SetAddress(const char* kind, uint16_t addr, std::string* buffer)
{
  if (ErrorCode != 0 || !IsMemory(kind))
    return 0;
  const char cmd[3] = {static_cast<char>(Byte(IsProgram(kind) ? Op::PmAddress : Op::DmAddress)),
                       static_cast<char>(addr >> 8), static_cast<char>(addr & 0xFF)};
  // With a buffer the command is only collected and its length returned. The direct path returns 0
  // even after sending, so 0 is no sign of failure here.
  if (buffer) {
    buffer->append(cmd, 3);
    return 3;
  }
  if (Port) {
    Send(cmd, 3);
    Pause(1);
  }
  return 0;
}

int32_t TMeasDeviceRoot::EncodeWord(const char* kind, uint32_t v, std::string* buffer)
{
  if (ErrorCode != 0)
    return 0;
  std::string bytes;
  const char lo = static_cast<char>(v & 0xFF), mid = static_cast<char>((v >> 8) & 0xFF),
             hi = static_cast<char>((v >> 16) & 0xFF);
  // Text loads carry an opcode with each word, and a program word then goes low, high, middle:
  // 0x123456 follows its opcode as 56 12 34. Otherwise the bytes stay bare and most significant
  // first, 12 34 56, because TransferBlock puts one header before the whole block.
  if (Features().textLoads) {
    if (IsProgram(kind))
      bytes = {static_cast<char>(Byte(Op::WritePm)), lo, hi, mid};
    else
      bytes = {static_cast<char>(Byte(Op::WriteDm)), mid, lo};
  } else if (IsProgram(kind)) {
    bytes = {hi, mid, lo};
  } else {
    bytes = {mid, lo};
  }
  if (buffer) {
    buffer->append(bytes);
    return static_cast<int32_t>(bytes.size());
  }
  if (Port)
    Send(bytes.data(), static_cast<int32_t>(bytes.size()));
  return 0;
}

int32_t TMeasDeviceRoot::PutWordBE(uint16_t value, std::string* buffer)
{
  const char b[2] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  if (buffer) {
    buffer->append(b, 2);
    return 2;
  }
  if (Port)
    Send(b, 2);
  return 0;
}

int32_t TMeasDeviceRoot::ReadWordAt(const char* kind, uint32_t& value)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  uint8_t b[3] = {};
  int32_t got = 0;
  if (IsProgram(kind)) {
    SendOp(Op::ReadPm);
    got = Receive(b, 3);
    // A program word arrives middle, high, low, so 34 12 56 reads as 0x123456. A data word arrives
    // low byte first.
    value = b[2] + 256u * b[0] + 65536u * b[1];
  } else {
    SendOp(Op::ReadDm);
    got = Receive(b, 2);
    value = b[0] + 256u * b[1];
  }
  if (got <= 0) {
    ErrorCode = 6;
    return 0;
  }
  return got;
}

int32_t TMeasDeviceRoot::TransferBlock(uint8_t* buffer, const char* kind, uint16_t addr, int32_t mode, int32_t count)
{
  if (ErrorCode != 0 || !Port || !IsMemory(kind))
    return 0;
  const int32_t w = WordBytes(kind);
  const int32_t maxBlock = LinkMaxBlock();
  // A reported maximum of 0 falls back to 64 bytes, which holds 21 program words or 32 data words.
  // A negative maximum switches the splitting off.
  const int32_t blockSize = maxBlock != 0 ? maxBlock : 64;
  const int32_t m = blockSize / w;
  // Bit 0 of mode separates writes from reads. Only reads are split; a write goes out as one block
  // whatever its size.
  const bool writing = (mode & 1) != 0;
  if (!writing && maxBlock >= 0 && m > 0 && count > m) {
    int32_t total = 0;
    int32_t done = 0;
    while (count - done >= m) {
      // The address advances in words but the buffer in bytes. With 21 words to a block, 50 words
      // are read as 21, 21 and 8, at addr, addr + 21 and addr + 42. No piece exceeds the block, so
      // the recursion goes one level deep.
      const int32_t got = TransferBlock(buffer + w * done, kind, static_cast<uint16_t>(addr + done), mode, m);
      if (got == 0)
        return 0;
      total += got;
      done += m;
    }
    if (count > done) {
      const int32_t got =
          TransferBlock(buffer + w * done, kind, static_cast<uint16_t>(addr + done), mode, count - done);
      if (got == 0)
        return 0;
      total += got;
    }
    return total;
  }
  if (Features().checkedForms)
    return TransferBlockChecked(buffer, kind, addr, mode, count);

  // The second byte holds the memory in bit 0 and the direction in bit 7, so a program write has
  // 0x81. The count is in words, not bytes.
  const uint8_t header[6] = {
      Byte(Op::BlockTransfer),          static_cast<uint8_t>((IsProgram(kind) ? 1 : 0) + (writing ? 0x80 : 0)),
      static_cast<uint8_t>(addr >> 8),  static_cast<uint8_t>(addr & 0xFF),
      static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count & 0xFF)};
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(count);
  auto readInto = [&](uint8_t* into) -> int32_t {
    if (!Send(header, 6))
      return 0;
    const int32_t got = Receive(into, static_cast<int>(bytes));
    if (got <= 0)
      return 0;
    // Words arrive most significant byte first and are kept least first.
    for (size_t i = 0; i + static_cast<size_t>(w) <= bytes; i += static_cast<size_t>(w))
      std::swap(into[i], into[i + static_cast<size_t>(w) - 1]);
    return got;
  };
  int32_t answer = 0;
  if (!writing) {
    answer = readInto(buffer);
  } else {
    std::vector<uint8_t> out(header, header + 6);
    out.insert(out.end(), buffer, buffer + bytes);
    answer = Send(out.data(), static_cast<int32_t>(out.size())) ? 1 : 0;
    if (answer != 0 && mode == kWriteVerify) {
      std::vector<uint8_t> back(bytes);
      if (readInto(back.data()) == 0) {
        answer = 0;
      } else {
        // Compare in the caller's order (most significant byte first).
        for (size_t i = 0; i + static_cast<size_t>(w) <= bytes; i += static_cast<size_t>(w))
          std::swap(back[i], back[i + static_cast<size_t>(w) - 1]);
        if (std::memcmp(back.data(), buffer, bytes) != 0)
          answer = 0;
      }
    }
  }
  // The plain form reports its failures as error 1. On success a read returns the bytes received
  // and a write returns 1, so callers should test for 0 only.
  if (answer == 0)
    ErrorCode = 1;
  return answer;
}

int32_t TMeasDeviceRoot::TransferBlockChecked(uint8_t* buffer, const char* kind, uint16_t addr, int32_t mode,
                                              int32_t count)
{
  if (ErrorCode != 0 || !Port || !IsMemory(kind))
    return 0;
  const bool program = IsProgram(kind);
  const bool writing = (mode & 1) != 0;
  const int32_t w = program ? 3 : 2;
  // Memory and direction travel in bits 14 and 15 of the address, so addr must stay below 0x4000
  // to keep them intact. A program write at 0x0100 is sent as 0xC100.
  const uint16_t a = static_cast<uint16_t>(addr + (program ? 0x4000 : 0) + (writing ? 0x8000 : 0));
  const uint16_t n = static_cast<uint16_t>(count);
  // The third word makes the three add up to 0 modulo 65536: 0xC100 and a count of 0x0010 give
  // 0x3EF0.
  const uint16_t c = static_cast<uint16_t>(-(a + n));
  const uint8_t request[7] = {Byte(Op::CheckedTransfer),      static_cast<uint8_t>(a >> 8),
                              static_cast<uint8_t>(a & 0xFF), static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(c >> 8),
                              static_cast<uint8_t>(c & 0xFF)};
  Send(request, 7);
  uint16_t sum = 0;
  if (!writing) {
    // The four extra bytes are the status word in front, high byte first, and the check word
    // behind the data, low byte first.
    const int32_t total = w * count + 4;
    std::vector<uint8_t> reply(static_cast<size_t>(total));
    if (Receive(reply.data(), total) < total) {
      ErrorCode = 1;
      return 0;
    }
    const uint16_t status = static_cast<uint16_t>(reply[0] * 256 + reply[1]);
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* in = reply.data() + 2 + w * i;
      uint8_t* out = buffer + w * i;
      if (program) {
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
        // The last byte received is the one weighted by 256: 12 34 56 adds 0x5600 + 0x12 + 0x34 =
        // 0x5646. Writes weight the first byte instead, so the two sums cannot share one formula.
        sum = static_cast<uint16_t>(sum + in[0] + in[1] + 256 * in[2]);
      } else {
        out[0] = in[1], out[1] = in[0];
        sum = static_cast<uint16_t>(sum + in[0] + 256 * in[1]);
      }
    }
    const uint8_t* tail = reply.data() + 2 + w * count;
    const uint16_t check = static_cast<uint16_t>(tail[0] + 256 * tail[1]);
    // The words are already in the caller's buffer by now, so after error 34 its contents must be
    // discarded.
    if (status != 0 || check != sum) {
      ErrorCode = 34;
      return 0;
    }
    return w * count;
  }
  uint16_t status = 0;
  // The device accepts or refuses the request before any data is sent, so the status has to be
  // read first.
  if (ReceiveWordBE(status) == 0) {
    ErrorCode = 1;
    return 0;
  }
  if (status != 0) {
    ErrorCode = 34;
    return 0;
  }
  std::vector<uint8_t> data;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* b = buffer + w * i;
    if (program) {
      // A program word is padded to four bytes on the link, 12 34 00 56. The padding adds nothing
      // to the sum, which grows by 0x1200 + 0x34 + 0x56 = 0x128A.
      data.insert(data.end(), {b[0], b[1], 0, b[2]});
      sum = static_cast<uint16_t>(sum + 256 * b[0] + b[1] + b[2]);
    } else {
      data.insert(data.end(), {b[0], b[1]});
      sum = static_cast<uint16_t>(sum + 256 * b[0] + b[1]);
    }
  }
  Send(data.data(), static_cast<int32_t>(data.size()));
  uint16_t check = 0;
  // The device returns its own sum after the data, and a match stands for a good write. Nothing is
  // read back on this path, even for kWriteVerify.
  if (ReceiveWord(check) == 0) {
    ErrorCode = 1;
    return 0;
  }
  if (check != sum) {
    ErrorCode = 34;
    return 0;
  }
  return 1;
}

int32_t TMeasDeviceRoot::ReadCounterReply(double& value, int32_t check)
{
  if (ErrorCode != 0 || !Port)
    return 0;
  // A negative check asks for the bare five-byte counter; otherwise a two-byte check word follows.
  const int32_t want = check >= 0 ? 7 : 5;
  uint8_t c[7] = {};
  const int32_t got = Receive(c, want);
  if (got < want) {
    ErrorCode = 21;
    return 0;
  }
  // The counter has 40 bits, which a double holds exactly. Value is set before the check, so it is
  // only valid if the result is not 0.
  value = c[0] + 256.0 * c[1] + 65536.0 * c[2] + 16777216.0 * c[3] + 4294967296.0 * c[4];
  if (check >= 0) {
    // The check is the top byte plus both 16-bit halves plus the caller's number, modulo 65536.
    // Bytes 3 0 2 0 1 with check 10 give 1 + 3 + 2 + 10 = 16.
    const uint16_t expected = static_cast<uint16_t>(c[4] + (c[0] + 256 * c[1]) + (c[2] + 256 * c[3]) + check);
    if (expected != static_cast<uint16_t>(c[5] + 256 * c[6])) {
      ErrorCode = 35;
      return 0;
    }
  }
  return got;
}

int32_t TMeasDeviceRoot::ReadFirmwareText(char* text)
{
  constexpr size_t kLimit = 512;
  text[0] = '\0';
  if (ErrorCode != 0 || !Port)
    return 0;
  // After a load the reset word is the address just past the program, and the search for the text
  // starts there. A start from 257 to 591 is moved to 576 and read in larger steps.
  int32_t s = static_cast<int16_t>(ResetWord());
  int32_t step = 21;
  if (s < 592 && s > 256) {
    s = 576;
    step = 256;
  }
  std::string t;
  if (Features().textLoads) {
    for (int32_t addr = s; t.size() < kLimit; ++addr) {
      SetAddress("P", static_cast<uint16_t>(addr));
      SendOp(Op::ReadPm);
      uint8_t b[3] = {};
      if (Receive(b, 3) < 3) {
        ErrorCode = 6;
        return 0;
      }
      bool end = false;
      // This order takes the high, middle and low byte of each word, as ReadWordAt assigns them.
      for (uint8_t ch : {b[1], b[0], b[2]}) {
        if (ch == '$') {
          end = true;
          break;
        }
        if (t.size() < kLimit)
          t += static_cast<char>(ch);
      }
      if (end)
        break;
    }
    // The text is cut to 511 characters so that it fits, with its terminating zero, into the 512
    // bytes the caller must provide.
    if (t.size() >= kLimit)
      t.resize(kLimit - 1);
  } else {
    static const char kMark[] = "MFID";
    // The bound limits the search when no text is found: a step of 21 gives 48, so 47 blocks are
    // read, and a step of 256 gives 4, so 3 blocks.
    const int32_t lastBlock = (3072 / step) / 3;
    std::vector<uint8_t> block(static_cast<size_t>(3 * step));
    bool done = false;
    for (int32_t number = 1; number < lastBlock && !done; ++number) {
      const uint16_t addr = static_cast<uint16_t>(s + (number - 1) * step);
      // A failed block ends the search but keeps the text gathered so far; TransferBlock may have
      // left its error in ErrorCode.
      if (TransferBlock(block.data(), "P", addr, kRead, step) == 0)
        break;
      for (uint8_t ch : block) {
        // The text collected carries over from block to block, so a mark or text that crosses a
        // block boundary is still found.
        if (t.empty()) {
          if (ch == 'M')
            t = "M";
          continue;
        }
        if (ch == 0) {
          t.clear();
          continue;
        }
        if (ch == '$') {
          // Only a text that began with the mark ends here.
          if (t.size() < 4) {
            t.clear();
            continue;
          }
          done = true;
          break;
        }
        t += static_cast<char>(ch);
        // On a mismatch the current character may itself begin the mark. In "MFMFID" the second M
        // restarts the match, and the mark is still recognised.
        if (t.size() <= 4 && t.compare(0, t.size(), kMark, t.size()) != 0) {
          t = ch == 'M' ? "M" : "";
          continue;
        }
        if (t.size() >= kLimit) {
          t.resize(kLimit - 1);
          done = true;
          break;
        }
      }
    }
    if (!done && t.size() < 4)
      t.clear();
  }
  std::memcpy(text, t.c_str(), t.size() + 1);
  // Texts shorter than six characters are copied but reported as 0.
  return t.size() >= 6 ? static_cast<int32_t>(t.size()) : 0;
}

int32_t TMeasDeviceRoot::IdentifyDevice()
{
  if (ErrorCode != 0)
    return 0;
  if (!Port)
    return 1;
  uint8_t type = 0;
  if (!TypeQuery(type)) {
    ErrorCode = 3;
    return 0;
  }
  // A type of 0 is asked for once more. The second answer is accepted even if it is 0 again; only
  // silence is an error.
  if (type == 0 && !TypeQuery(type)) {
    ErrorCode = 3;
    return 0;
  }
  DevInfo[devinfo::kTypeByte] = type;
  uint8_t code = 0;
  if (!CodeQuery(code)) {
    ErrorCode = 4;
    return 0;
  }
  // The code byte must be stored before the identification is read, because ReadIdentification
  // chooses the record form by it.
  SetCodeByte(code);
  ProtocolLevel = LevelForCode(code);
  return ReadIdentification(DevInfo.data());
}

int32_t TMeasDeviceRoot::BindPort(const uint8_t* block, TPort* port)
{
  // The block is copied even when no port is given or the port is refused. In both cases Port
  // keeps its earlier value.
  if (block)
    std::memcpy(DevInfo.data(), block, devinfo::kSize);
  if (!port)
    return 0;
  if (port->Status != 0) {
    ErrorCode = 3;
    return 3;
  }
  ProtocolLevel = LevelForCode(CodeByte());
  Port = port;
  ErrorCode = 0;
  return 0;
}

int32_t TMeasDeviceRoot::LoadProgram(int32_t mode)
{
  uint8_t probe = 0;
  if (SerialNumber() != 0) {
    if (ErrorCode == 0 && Port) {
      SendOp(Op::CodeQuery);
      ReceiveByte(probe);
    }
    // A device that answers with the state noted at the last boot already runs its program, so
    // nothing is loaded. Without a serial number the probe is skipped and stays 0, which forces a
    // new identification below.
    if (ErrorCode == 0 && probe == DspState())
      return 0;
  }
  if (probe != CodeByte() || probe == 0) {
    if (Port)
      WakeLink();
    // IdentifyDevice does nothing while an error is pending, so an old error is dropped before the
    // new attempt.
    ErrorCode = 0;
    IdentifyDevice();
    if (ErrorCode != 0)
      return ErrorCode;
    if (ModelNumber() < ModelMin || ModelNumber() > ModelMax) {
      ErrorCode = 5;
      return 5;
    }
  }
  // Mode 0 stops after the identification. The result of BootDsp is not used, since its failures
  // show in ErrorCode, which is returned.
  if (DspPath()[0] != '\0' && mode != 0) {
    BootDsp(DspPath(), DspKind(), DspStart());
    if (mode == 1) {
      // The record is read into a scratch block so that DevInfo stays as it is. Only one byte is
      // taken, and if the read fails UnitKindCode keeps its value.
      std::vector<uint8_t> scratch(devinfo::kSize, 0);
      if (ReadIdentification(scratch.data()) != 0)
        UnitKindCode = scratch[devinfo::kResetWord + 1];
    } else {
      UnitKindCode = 4;
    }
    return ErrorCode;
  }
  return ErrorCode;
}
