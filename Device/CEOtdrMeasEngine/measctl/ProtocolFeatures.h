// What each protocol level of the hardware has, one row a level: the code
// tests a feature by name, never a level number.
#pragma once

#include <cstdint>

struct TProtocolFeatures {
  // Memory, the DSP program and the acquisition plan go as addressed text
  // commands ('P'/'D' addresses), not as framed blocks.
  bool textLoads;
  // A cycle is over when the device answers the ring offset word; without
  // it the host only waits the cycle's time.
  bool ringWordPoll;
  // Commands carry a negated-sum word and replies a sum over the command and
  // the data (the checked forms).
  bool checkedForms;
  // Data blocks end in a two-byte sum even without the CRC option.
  bool blockSums;
  // The host sets the offset DAC itself and calibrates its slope on the
  // zero level; otherwise the device keeps the offset.
  bool hostOffsetDac;
  // A zero-level load with spikes is repeated.
  bool zeroLoadSpikeRetry;
  // The link's speed is measured with a block exchange.
  bool linkSpeedExchange;
  // Unit description records read from the device.
  uint8_t unitRecords;
};

// Levels 0..3 by code byte (TMeasDeviceRoot::LevelForCode).
inline constexpr TProtocolFeatures kProtocolFeatures[] = {
    // text  ring   checked sums   dac    spikes speed  units
    {true, false, false, false, true, true, false, 1},
    {false, true, false, true, false, false, true, 1},
    {false, true, false, true, false, false, true, 2},
    {false, true, true, true, false, false, true, 1},
};

// The row of a level; a level above the table has the last row's features.
inline const TProtocolFeatures& FeaturesOfLevel(uint16_t level)
{
  constexpr uint16_t last = sizeof kProtocolFeatures / sizeof kProtocolFeatures[0] - 1;
  return kProtocolFeatures[level < last ? level : last];
}
