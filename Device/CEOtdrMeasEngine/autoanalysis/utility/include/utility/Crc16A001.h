// The reflected CRC-16 with polynomial 0x8005 (0xA001 shifted right), from
// a starting value that the caller holds.
#pragma once

#include <cstdint>

// Updates `crc` in place over `length` bytes and returns it.
uint16_t UpdateCrc16A001(uint16_t& crc, const uint8_t* data, int32_t length);
