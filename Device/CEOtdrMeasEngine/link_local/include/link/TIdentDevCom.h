// The identification exchange behind GetDevInfo: type and code queries,
// then the short ('P') or long ('S') identification record, into the
// instrument's device-information block. Header-only so that the
// measurement module reads the records with the same rules.
#pragma once

#include <cstdint>
#include <cstring>

#include "link/DevInfoBlock.h"
#include "link/TPort.h"

class TIdentDevCom {
public:
  // Results of ReadDeviceIdentity.
  static constexpr int kOk = 0;
  static constexpr int kNoPortOrRecord = 1;
  static constexpr int kNoTypeByte = 3;
  static constexpr int kNoCodeByte = 4;
  static constexpr int kNoRecord = 7;

  int ReadDeviceIdentity(TPort* port, uint8_t* record);
  // True when the 11-byte record was read and stored.
  bool ReadShortRecord(TPort& port, uint8_t* record);
  // True when the 14-byte record was read, its check word matched and it was
  // stored; a wrong check word leaves the record untouched.
  bool ReadLongRecord(TPort& port, uint8_t* record);
};

namespace identdetail {

inline void Put16(uint8_t* record, size_t offset, uint16_t value)
{
  record[offset] = static_cast<uint8_t>(value & 0xFF);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutDouble(uint8_t* record, size_t offset, double value)
{
  std::memcpy(record + offset, &value, sizeof value);
}

inline uint16_t Low16(const unsigned char* b) { return static_cast<uint16_t>(b[0] + 256 * b[1]); }

}  // namespace identdetail

inline int TIdentDevCom::ReadDeviceIdentity(TPort* port, uint8_t* record)
{
  if (!port || !record)
    return kNoPortOrRecord;
  if (port->Reset() == 0)
    return kNoTypeByte;
  if (port->SendByte(0x80) == 0)
    return kNoTypeByte;
  if (port->ReadByte(record[devinfo::kTypeByte]) == 0)
    return kNoTypeByte;
  port->SendByte(0x08);
  if (port->ReadByte(record[devinfo::kCodeByte]) == 0)
    return kNoCodeByte;
  bool ok = record[devinfo::kCodeByte] >= devinfo::kLongRecordCode ? ReadLongRecord(*port, record)
                                                                   : ReadShortRecord(*port, record);
  return ok ? kOk : kNoRecord;
}

inline bool TIdentDevCom::ReadShortRecord(TPort& port, uint8_t* record)
{
  unsigned char b[11] = {};
  port.SendByte('P');
  if (port.Read(reinterpret_cast<char*>(b), sizeof b) == 0)
    return false;
  std::memcpy(record + devinfo::kModelNumber, b, 2);
  std::memcpy(record + devinfo::kSerialNumber, b + 2, 2);
  // Whole part, then a count of 1/50000.
  identdetail::PutDouble(record, devinfo::kClockValue, b[4] + identdetail::Low16(b + 5) * 0.00002);
  // The fourth word travels high byte first.
  identdetail::Put16(record, devinfo::kResetWord, static_cast<uint16_t>(256 * b[9] + b[10]));
  return true;
}

inline bool TIdentDevCom::ReadLongRecord(TPort& port, uint8_t* record)
{
  unsigned char b[14] = {};
  port.SendByte('S');
  if (port.Read(reinterpret_cast<char*>(b), sizeof b) == 0)
    return false;
  uint16_t w[7];
  for (int i = 0; i < 7; ++i)
    w[i] = identdetail::Low16(b + 2 * i);
  uint16_t sum = 0;
  for (int i = 0; i < 6; ++i)
    sum = static_cast<uint16_t>(sum + w[i]);
  // A record that fails its own check identifies nothing.
  if (sum != w[6])
    return false;
  identdetail::Put16(record, devinfo::kModelNumber, w[0]);
  identdetail::Put16(record, devinfo::kSerialNumber, 0);
  identdetail::Put16(record, devinfo::kThirdWord, w[4]);
  identdetail::PutDouble(record, devinfo::kClockValue, w[2] * 0.01);
  identdetail::Put16(record, devinfo::kResetWord, w[5]);
  return true;
}
