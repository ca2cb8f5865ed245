/*
 * Updates a running bitwise CRC-16, low bit first, with polynomial 0xA001; from 0, the single byte
 * 0x01 gives 0xC0C1.
 */
#include "utility/Crc16A001.h"

uint16_t UpdateCrc16A001(uint16_t& crc, const uint8_t* data, int32_t length)
{
  for (int32_t i = 0; i < length; ++i) {
    uint8_t byte = data[i];
    for (int bit = 0; bit < 8; ++bit) {
      const bool differ = ((crc ^ byte) & 1) != 0;
      crc = static_cast<uint16_t>(crc >> 1);
      if (differ)
        crc ^= 0xA001;
      byte = static_cast<uint8_t>(byte >> 1);
    }
  }
  return crc;
}
