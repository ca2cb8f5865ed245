// Little-endian output of the binary resource forms, field by field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace rcc {

// Appends integers, UTF-16 text and raw bytes to one growing buffer. U8 is the base of the integer
// writers: each wider one splits itself low half first, so U32(0x01020304) gives 04 03 02 01 on a
// host of either byte order. Offsets and alignment count from the buffer's start. Take moves the
// buffer out, so it is the last call.
class ByteWriter {
public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v)
  {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v)
  {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  // UTF-16 units, then a NUL unit.
  void WideZ(std::u16string_view s)
  {
    for (char16_t c : s)
      U16(c);
    U16(0);
  }
  void Bytes(std::string_view s) { Raw(s.data(), s.size()); }
  void Bytes(const std::vector<uint8_t>& b) { Raw(b.data(), b.size()); }
  void Align(size_t n)
  {
    // With n = 4, a size of 5 to 8 ends as 8; n must not be zero.
    while (bytes_.size() % n)
      U8(0);
  }
  // Overwrites bytes already written: at + 2 may not exceed Size().
  void PatchU16(size_t at, uint16_t v)
  {
    bytes_[at] = static_cast<uint8_t>(v);
    bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PatchU32(size_t at, uint32_t v)
  {
    PatchU16(at, static_cast<uint16_t>(v));
    PatchU16(at + 2, static_cast<uint16_t>(v >> 16));
  }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }
  const std::vector<uint8_t>& Data() const { return bytes_; }

private:
  void Raw(const void* data, size_t size)
  {
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (size == 0)
      return;
    size_t at = bytes_.size();
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace rcc
