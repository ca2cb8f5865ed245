// What the simulated device does at each protocol level, one row a level.
// The measurement module keeps its own table under the same names: the two
// sides are separate witnesses of the protocol.
#pragma once

#include <cstddef>
#include <cstdint>

struct OtdrProtocolFeatures {
  // Memory and the DSP program come as addressed text commands; program
  // words arrive high byte first.
  bool textLoads;
  // A finished cycle is answered with the ring offset word; without it the
  // device sends one acknowledgement when the cycle is over.
  bool ringWordPoll;
  // Commands carry a negated-sum word and replies a sum (the checked forms).
  bool checkedForms;
  // Data blocks end in a two-byte sum.
  bool blockSums;
  // The dark level follows the host's offset converter.
  bool hostOffsetDac;
  // Words one memory-text request (0x28) answers.
  uint16_t memoryTextWords;
};

inline constexpr OtdrProtocolFeatures kOtdrProtocolFeatures[] = {
    // text  ring   checked sums   dac    text words
    {true, false, false, false, true, 64},
    {false, true, false, true, false, 64},
    {false, true, false, true, false, 256},
    {false, true, true, true, false, 64},
};

// The row of a level; a level above the table has the last row's features.
inline const OtdrProtocolFeatures& OtdrFeaturesOfLevel(int level)
{
  constexpr int last = static_cast<int>(sizeof kOtdrProtocolFeatures / sizeof kOtdrProtocolFeatures[0]) - 1;
  return kOtdrProtocolFeatures[level < 0 ? 0 : level < last ? level : last];
}
