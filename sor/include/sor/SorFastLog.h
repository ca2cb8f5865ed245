// 5 x log10(x) from a table of 64 steps an octave, in whole numbers as the
// instrument's firmware works it out (it has no floating-point hardware).
// Inline: the analysis asks for it at most points of a trace.
#pragma once

#include <bit>
#include <cstdint>

// Entry i = trunc(log10(1 + i / 64) x 500000).
inline constexpr int32_t SorLog10Table[65] = {
    0,      3366,   6681,   9947,   13164,  16334,  19459,  22539,  25576,  28571,  31525,  34440,  37316,
    40155,  42957,  45723,  48455,  51152,  53816,  56449,  59049,  61619,  64159,  66669,  69151,  71605,
    74031,  76430,  78803,  81151,  83473,  85771,  88045,  90295,  92523,  94727,  96910,  99070,  101210,
    103328, 105426, 107504, 109562, 111601, 113621, 115623, 117606, 119571, 121519, 123449, 125362, 127258,
    129139, 131002, 132851, 134683, 136500, 138302, 140089, 141862, 143620, 145365, 147095, 148811, 150514,
};

// 5 x log10(x) for positive x.
inline float FastLog10Times5(float x)
{
  int32_t offset = 0;
  if (x > 2e9f) {
    x *= 1e-4f;
    offset = 2000000;
  } else if (x < 4000) {
    x *= 1e4f;
    offset = -2000000;
  }
  // The table covers whole numbers from 1 up; anything smaller (callers
  // pass values above 2) is held at 1 instead of indexing before the table.
  const int32_t v = x >= 1 ? (x < 2147483520.0f ? static_cast<int32_t>(x) : 2147483520) : 1;
  // The highest bit set (v is at least 1).
  const int32_t b = std::bit_width(static_cast<uint32_t>(v)) - 1;
  const int32_t w = b < 14 ? v << (14 - b) : v >> (b - 14);
  const int32_t j = (w - 16384) >> 8;
  const int32_t f = w & 255;
  // 150515 = 500000 x log10 2 per octave.
  const int32_t sum = (((SorLog10Table[j + 1] - SorLog10Table[j]) * f) >> 8) + b * 150515 + SorLog10Table[j] + offset;
  return static_cast<float>(sum) * 1e-5f;
}
