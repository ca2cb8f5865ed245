// CRC-16/CCITT-FALSE of trace files (polynomial 0x1021, MSB first, no final
// XOR; the streams start it at 0xFFFF).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quendor::Sor {

// Folds the bytes into crc in place and returns the new value.
uint16_t updateCrc16(uint16_t& crc, const void* buffer, size_t length);

}  // namespace Quendor::Sor
