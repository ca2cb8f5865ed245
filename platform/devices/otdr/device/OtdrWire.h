// Byte helpers of the simulated device's wire forms, shared by its parts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace otdrwire {

inline constexpr char kSoftReset[] = "softreset";
inline constexpr size_t kSoftResetLength = 12;  // the letters, 0x18 and a word
inline constexpr uint8_t kAck = 0x07;
// What the Bluetooth link sends first on a new connection.
inline constexpr uint8_t kLinkHandshake[6] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x11};
inline constexpr size_t kDescriptionSize = 4096;
inline constexpr size_t kNoiseSamples = 4096;  // readings behind one noise statistic
inline constexpr uint16_t kProgramIdAddress = 0x01AA;

inline uint16_t Word(const uint8_t* c) { return static_cast<uint16_t>((c[0] << 8) | c[1]); }

inline void PutLow16(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

inline void PutHigh16(std::vector<uint8_t>& out, uint32_t v)
{
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

// Shifted by the signed shift byte: negative moves right.
inline int64_t Shifted(int64_t v, int8_t shift)
{
  if (shift < 0)
    return v >> std::min(-shift, 62);
  return v << std::min<int>(shift, 24);
}

inline int64_t Saturate(int64_t v, int bits)
{
  int64_t top = (int64_t{1} << bits) - 1;
  return std::clamp<int64_t>(v, 0, top);
}

// Checked sums of the level-3 forms: every 16-bit word of the data.
inline uint16_t Sum16(std::initializer_list<uint32_t> values)
{
  uint32_t s = 0;
  for (uint32_t v : values)
    s += v;
  return static_cast<uint16_t>(s & 0xFFFF);
}

inline std::vector<uint8_t> Counter40(int64_t value)
{
  uint64_t v = static_cast<uint64_t>(Saturate(value, 40));
  std::vector<uint8_t> out;
  for (int i = 0; i < 5; ++i)
    out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace otdrwire
