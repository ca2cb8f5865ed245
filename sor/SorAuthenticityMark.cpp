/*
 * Computes an MD5 digest over the first samples of a trace, each one mixed with a key and its
 * index beforehand.
 */
#include "sor/SorAuthenticityMark.h"

#include "sor/TMd5.h"
#include "sor/TSorBlockDataPoints1SF.h"

std::vector<uint8_t> MakeDataPointsFingerprint(const uint16_t* samples, int32_t count)
{
  using namespace SorAuthenticity;
  // A count of zero or less takes no samples, and the result is the digest of empty input.
  const int32_t k = count < FingerprintMaxSamples ? count : FingerprintMaxSamples;
  std::vector<uint8_t> sequence;
  sequence.reserve(2 * static_cast<size_t>(k > 0 ? k : 0));
  for (int32_t i = 0; i < k; ++i) {
    // Only the low 16 bits are kept, so the sum wraps at 65536.
    const uint16_t word =
        static_cast<uint16_t>((samples[i] ^ FingerprintKey) + static_cast<uint32_t>(i) * FingerprintStep);
    // Low byte first whatever the host's byte order, so 0x1234 enters the digest as 34 12.
    sequence.push_back(static_cast<uint8_t>(word & 0xFF));
    sequence.push_back(static_cast<uint8_t>(word >> 8));
  }
  TMd5 md5;
  md5.Update(sequence.data(), sequence.size());
  const TMd5::Digest digest = md5.Final();
  return std::vector<uint8_t>(digest.begin(), digest.end());
}

std::vector<uint8_t> MakeDataPointsFingerprint(const TSorBlockDataPoints1SF& group)
{
  return MakeDataPointsFingerprint(group.Points.data(), group.Count());
}
