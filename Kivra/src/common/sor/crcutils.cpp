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
  const auto& t = kTables;
  for (; length >= kSlices; length -= kSlices, p += kSlices) {
    // The running value meets the first two bytes; the others only shift.
    // Four independent sums keep the lookups in flight together.
    const uint32_t a = t[15][(value >> 8) ^ p[0]] ^ t[14][(value & 0xFF) ^ p[1]] ^ t[13][p[2]] ^ t[12][p[3]];
    const uint32_t b = t[11][p[4]] ^ t[10][p[5]] ^ t[9][p[6]] ^ t[8][p[7]];
    const uint32_t c = t[7][p[8]] ^ t[6][p[9]] ^ t[5][p[10]] ^ t[4][p[11]];
    const uint32_t d = t[3][p[12]] ^ t[2][p[13]] ^ t[1][p[14]] ^ t[0][p[15]];
    value = static_cast<uint16_t>(a ^ b ^ c ^ d);
  }
  for (; length > 0; --length, ++p)
    value = static_cast<uint16_t>((value << 8) ^ kTables[0][((value >> 8) ^ *p) & 0xFF]);
  crc = value;
  return value;
}

}  // namespace Quendor::Sor
