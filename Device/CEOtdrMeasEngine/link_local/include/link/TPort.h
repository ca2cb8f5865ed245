// The port object of every link library: the one declaration that the link
// libraries, the measurement module and the programs that drive an
// instrument are all built against. Its layout and the order of its virtual
// operations are part of the contract, so members are only ever appended.
//
// Header-only on purpose: each library that derives a port or calls one
// compiles the same inline base, and objects cross libraries only through
// these virtual calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

class TPort {
public:
  TPort() = default;
  TPort(const TPort&) = delete;
  TPort& operator=(const TPort&) = delete;

  // 1
  virtual ~TPort() = default;
  // 2: copies the name, stores speed and param (as the read time-out).
  virtual int SetParams(const char* name, int speed, int param)
  {
    if (name) {
      size_t n = std::strlen(name);
      Name = std::make_unique<char[]>(n + 1);
      std::memcpy(Name.get(), name, n + 1);
    } else {
      Name.reset();
    }
    Speed = speed;
    ReadTimeout = param;
    return 0;
  }
  // 3: 0 = open.
  virtual int Open() { return -1; }
  // 4
  virtual void Close() {}
  // 5: the line reset; non-zero = done.
  virtual int Reset() { return -1; }
  // 6: 1 = on, anything else = off.
  virtual int SetLed(int) { return -1; }
  // 7
  virtual int SendByte(uint8_t value)
  {
    char b = static_cast<char>(value);
    return Write(&b, 1);
  }
  // 8: high byte first.
  virtual int SendWord(uint16_t value)
  {
    char b[2] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
    return Write(b, 2);
  }
  // 9
  virtual void Reserved1() {}
  // 10: non-zero = every byte written.
  virtual int Write(const char*, int) { return -1; }
  // 11
  virtual int WriteByBlocks(const char*, int) { return -1; }
  // 12: no library uses the third argument.
  virtual int Write(const char*, int, int) { return -1; }
  // 13: 1 when a byte came.
  virtual int ReadByte(uint8_t& out)
  {
    char b = 0;
    if (Read(&b, 1) == 0)
      return 0;
    out = static_cast<uint8_t>(b);
    return 1;
  }
  // 14: first byte low.
  virtual int ReadWord(uint16_t& out)
  {
    unsigned char b[2] = {0, 0};
    if (Read(reinterpret_cast<char*>(b), 2) == 0)
      return 0;
    out = static_cast<uint16_t>(b[0] + 256 * b[1]);
    return 1;
  }
  // 15: first byte high.
  virtual int ReadWordBE(uint16_t& out)
  {
    unsigned char b[2] = {0, 0};
    if (Read(reinterpret_cast<char*>(b), 2) == 0)
      return 0;
    out = static_cast<uint16_t>(256 * b[0] + b[1]);
    return 1;
  }
  // 16: count > 0 reads exactly count bytes, count < 0 at most -count in one
  // attempt; the bytes read, 0 when nothing came in time or the read failed.
  virtual int Read(char*, int) { return -1; }
  // 17
  virtual int Read(char*, int, int) { return -1; }
  // 18
  virtual int Reserved2() { return 0; }
  // 19
  virtual void Sleep(int) {}
  // 20
  virtual int GetSpeed() { return SpeedOverride != 0 ? SpeedOverride : Speed; }
  // 21: largest block moved in one call.
  virtual int GetMaxBlock() { return 0; }
  // 22
  virtual int Reserved3() { return 0; }
  // 23
  virtual int SetupComm(int, int) { return -1; }

  // The measurement module's name for the line reset.
  int WakeUp() { return Reset(); }

  std::unique_ptr<char[]> Name;  // null until SetParams
  int32_t Speed = 9600;          // bits per second
  int32_t ReadTimeout = 300;     // ms
  std::string ErrorText;
  int32_t LineMode = 0;
  // The line speed the measurement module measured (0 until then); GetSpeed
  // reports it when set.
  int32_t SpeedOverride = 0;
  int32_t Status = 0;    // result of the last Open (0 = open)
  uint32_t OsError = 0;  // last operating-system error kept
  // The exchange speed the measurement module measured (0 until then).
  int32_t ExchangeSpeed = 0;
};
