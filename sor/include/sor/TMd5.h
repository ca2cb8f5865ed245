// MD5 message digest (RFC 1321).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class TMd5 {
public:
  using Digest = std::array<uint8_t, 16>;

  TMd5() { Init(); }

  void Init();
  void Update(const void* data, size_t n);
  // The 16 digest bytes; the object must be initialised again before reuse.
  Digest Final();

private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4] = {};
  uint64_t bitCount_ = 0;
  uint8_t buffer_[64] = {};
};
