// The SDP record the bridge publishes: a serial-port service on an RFCOMM
// channel, named "SSA".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kServiceRecordSize = 63;

std::array<uint8_t, kServiceRecordSize> BuildServiceRecord(uint8_t channel);
