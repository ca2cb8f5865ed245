#include "common/sor/crcutils.h"

#include <array>

#include "common/util/KivraAssert.h"

namespace Quendor::Sor {
namespace {

constexpr size_t kSlices = 16;
using CrcTables = std::array<std::array<uint16_t, 256>, kSlices>;

// tables[0][b]: the CRC step of one byte b (eight shifts of b << 8);
// tables[k][b]: byte b followed by k zero bytes, so that sixteen bytes are
// folded in with sixteen lookups.
constexpr CrcTables makeTables()
{
  CrcTables tables{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t crc = static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    tables[0][b] = crc;
  }
  for (size_t k = 1; k < kSlices; ++k)
    for (unsigned b = 0; b < 256; ++b) {
      const uint16_t previous = tables[k - 1][b];
      tables[k][b] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
    }
  return tables;
}

constexpr CrcTables kTables = makeTables();

}  // namespace

uint16_t updateCrc16(uint16_t& crc, const void* buffer, size_t length)
{
  if (!KIVRA_ASSERT(buffer != nullptr || length == 0, "crcutils"))
    return crc;
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint16_t value = crc;
  for (; length >= kSlices; length -= kSlices, p += kSlices) {
    // The running value meets the first two bytes; the others only shift.
    uint32_t folded = kTables[kSlices - 1][(value >> 8) ^ p[0]] ^ kTables[kSlices - 2][(value & 0xFF) ^ p[1]];
    for (size_t k = 2; k < kSlices; ++k)
      folded ^= kTables[kSlices - 1 - k][p[k]];
    value = static_cast<uint16_t>(folded);
  }
  for (; length > 0; --length, ++p)
    value = static_cast<uint16_t>((value << 8) ^ kTables[0][((value >> 8) ^ *p) & 0xFF]);
  crc = value;
  return value;
}

}  // namespace Quendor::Sor
