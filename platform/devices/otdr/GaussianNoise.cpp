/*
 * Turns one seed into a repeatable stream of normal values: SplitMix fills the four state words,
 * NextBits steps them, and Next makes two normal values from two uniform ones.
 */
#include "otdr/GaussianNoise.h"

#include <cmath>
#include <numbers>

namespace {

// splitmix64: spreads one seed over the generator's state.
uint64_t SplitMix(uint64_t& x)
{
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

GaussianNoise::GaussianNoise(uint64_t seed)
{
  // SplitMix advances the local copy of the seed, so each state word comes from a different step.
  for (uint64_t& s : state_)
    s = SplitMix(seed);
}

// xoshiro256**.
uint64_t GaussianNoise::NextBits()
{
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

double GaussianNoise::NextUniform()
{
  // 53 random bits, shifted off zero.
  return (static_cast<double>(NextBits() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

// Box-Muller, both values used.
double GaussianNoise::Next()
{
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  // The radius is drawn before the angle, in separate statements; swapping them would change the
  // numbers that a seed gives.
  const double r = std::sqrt(-2.0 * std::log(NextUniform()));
  const double phi = 2.0 * std::numbers::pi * NextUniform();
  spare_ = r * std::sin(phi);
  hasSpare_ = true;
  return r * std::cos(phi);
}
