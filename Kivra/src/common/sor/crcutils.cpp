#include "common/sor/crcutils.h"

#include <array>

#include "common/util/KivraAssert.h"

namespace Quendor::Sor {
namespace {

using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

// tables[0][b]: the CRC step of one byte b (eight shifts of b << 8);
// tables[k][b]: byte b followed by k zero bytes, so that eight bytes are
// folded in with eight lookups.
constexpr CrcTables makeTables()
{
  CrcTables tables{};
  for (unsigned b = 0; b < 256; ++b) {
    uint16_t crc = static_cast<uint16_t>(b << 8);
    for (int i = 0; i < 8; ++i)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    tables[0][b] = crc;
  }
  for (size_t k = 1; k < 8; ++k)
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
  for (; length >= 8; length -= 8, p += 8)
    value = static_cast<uint16_t>(kTables[7][(value >> 8) ^ p[0]] ^ kTables[6][(value & 0xFF) ^ p[1]] ^
                                  kTables[5][p[2]] ^ kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                  kTables[1][p[6]] ^ kTables[0][p[7]]);
  for (; length > 0; --length, ++p)
    value = static_cast<uint16_t>((value << 8) ^ kTables[0][((value >> 8) ^ *p) & 0xFF]);
  crc = value;
  return value;
}

}  // namespace Quendor::Sor
