// Gaussian noise from a seed, the same numbers on every platform (the
// standard library's distributions are not specified bit for bit).
#pragma once

#include <cstdint>

class GaussianNoise {
public:
  explicit GaussianNoise(uint64_t seed);

  // Zero mean, unit standard deviation.
  double Next();

private:
  uint64_t NextBits();
  double NextUniform();  // in (0, 1)

  uint64_t state_[4];
  double spare_ = 0.0;
  bool hasSpare_ = false;
};
