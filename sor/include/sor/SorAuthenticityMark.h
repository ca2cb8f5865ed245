// The constants of the trace authenticity mark, chosen once for the whole
// system: the trace model and the shell extension's own reader both use
// them. They are file-format constants, not credentials: changing any of
// them makes every trace marked so far read as not authentic.
//
// Legacy test (ZRVParams below revision 215):
//   - SupParams SN is one of the seven known supplier names (exact match);
//   - the pulse width at time 0 and the first group's nominal pulse width
//     differ by at most PulseWidthToleranceNs + trunc(first x
//     PulseWidthTolerancePercent / 100);
//   - the text between the first "[" and the last "]" of SupParams OT starts
//     with VersionTagCharacter (the instrument writes its model number there
//     as "[%03d]").
// Fingerprint (revision 215 on): MD5 over the first FingerprintMaxSamples
// samples v[i] of the first scale-factor group, each turned into the 16-bit
// word (v[i] ^ FingerprintKey) + i x FingerprintStep (mod 65536) and taken as
// 2 little-endian bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace SorAuthenticity {

inline constexpr const char* KnownSuppliers[7] = {
    "ZRV", "Brantel", "BRANTEL", "Quendor", "QUENDOR", "QD", "Quendor Instruments",
};

inline constexpr char VersionTagCharacter = '0';

inline constexpr int32_t PulseWidthToleranceNs = 10;
inline constexpr int32_t PulseWidthTolerancePercent = 10;

inline constexpr int32_t FingerprintMaxSamples = 4096;
inline constexpr uint16_t FingerprintKey = 0x5A3C;
inline constexpr uint16_t FingerprintStep = 0x9E37;

}  // namespace SorAuthenticity

// 16-byte fingerprint of count samples (count at least 1).
std::vector<uint8_t> MakeDataPointsFingerprint(const uint16_t* samples, int32_t count);

class TSorBlockDataPoints1SF;
// Fingerprint of one scale-factor group, which must hold a sample.
std::vector<uint8_t> MakeDataPointsFingerprint(const TSorBlockDataPoints1SF& group);
