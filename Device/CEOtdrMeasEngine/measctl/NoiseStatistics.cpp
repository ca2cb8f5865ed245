// The receiver noise as the signal processor measures it over a dark
// stretch: the statistics command (several entries with a check word), the
// older single-sample command, and the reference zeros of the level reading.
#include <algorithm>
#include <cmath>
#include <vector>

#include "TMeasDevice.h"

using measwire::Byte;
using measwire::Op;

namespace {

// Words arrive low byte first: the bytes 0x34 0x12 give 0x1234.
uint16_t Low16(const uint8_t* b) { return static_cast<uint16_t>(b[0] + 256 * b[1]); }

}  // namespace

// Returns the reply length on success, -1 while an error is pending or remains after a bad reply,
// and 0 without port or constants or when both attempts fail. The three outputs are written only
// on success.
int32_t TMeasDevice::ReadNoiseStats(double& z, double& sqo, double& spread, int32_t count)
{
  if (ErrorCode != 0)
    return -1;
  if (!Port || !HwConst)
    return 0;
  const int32_t n = std::clamp(count, 1, 255);
  // Two leading bytes, six per entry and a two-byte check word: 15 entries make 94 bytes.
  const int32_t length = 6 * n + 4;
  std::vector<uint8_t> reply(static_cast<size_t>(length));
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    const uint8_t cmd[3] = {Byte(Op::NoiseStats), 0x00, static_cast<uint8_t>(n)};
    Send(cmd, 3);
    const int got = Receive(reply.data(), length);
    bool good = got == length;
    if (!good) {
      ErrorCode = 39;
    } else {
      // n plus every 16-bit word of the entries.
      uint32_t check = static_cast<uint32_t>(n);
      for (int32_t i = 0; i < 3 * n; ++i)
        check += Low16(&reply[static_cast<size_t>(2 + 2 * i)]);
      // The sum is cut to 16 bits before the comparison, as the check word that follows the last
      // entry holds no more.
      good = static_cast<uint16_t>(check) == Low16(&reply[static_cast<size_t>(2 + 6 * n)]);
    }
    if (good) {
      double sumM = 0.0, sumD = 0.0;
      std::vector<double> d(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        const uint8_t* e = &reply[static_cast<size_t>(2 + 6 * i)];
        // An entry is a 16-bit level followed by a 32-bit square, low word first; a square of
        // 131072 gives a deviation of 1.0.
        const uint32_t q = Low16(e + 2) + 65536u * Low16(e + 4);
        sumM += Low16(e);
        d[static_cast<size_t>(i)] = std::sqrt(q * std::pow(2.0, -17));
        sumD += d[static_cast<size_t>(i)];
      }
      sqo = sumD / n;
      double var = 0.0;
      for (double v : d)
        var += (v - sqo) * (v - sqo);
      spread = std::sqrt(var / n);
      // The scale is inverted: a higher mean level gives a smaller z.
      z = 1.0 - (sumM / n) / 16.0 / (*HwConst)[kFullScale];
      return length;
    }
    // The return value replaces the error set above; only a zero lets the loop try again.
    ErrorCode = ReportDeviceError("NoiseCRC", n);
    if (ErrorCode != 0)
      return -1;
  }
  return 0;
}

int32_t TMeasDevice::ReadNoiseSample(double& z, double& sqo)
{
  if (CodeByte() >= 109) {
    double spread = 0.0;
    return ReadNoiseStats(z, sqo, spread, 1);
  }
  if (ErrorCode != 0)
    return -1;
  if (!Port)
    return 0;
  SendOp(Op::NoiseSample);
  uint8_t b[11] = {};
  const int got = Receive(b, 11);
  // A short reply measured nothing.
  if (got < 11)
    return 0;
  const double a = b[0] + 256.0 * b[1] + 65536.0 * b[2] + 16777216.0 * b[3];
  z = 1.0 - (a / 65536.0 - 0.5) / 65520.0;
  double q = 0.0;
  // A 40-bit value, built from its highest byte b[8] down to b[4].
  for (int i = 4; i >= 0; --i)
    q = q * 256.0 + b[4 + i];
  q *= std::pow(2.0, -17);
  if (!(q > 0))
    return -1;
  sqo = std::sqrt(q);
  return got;
}

// On the older command the first failed sample ends the series, and its result is returned with
// the outputs untouched.
int32_t TMeasDevice::MeasureNoise(double& z, double& sqo, double& spread, int32_t samples)
{
  const int32_t k = std::clamp(samples, 1, 255);
  if (CodeByte() >= 109)
    return ReadNoiseStats(z, sqo, spread, k);
  std::vector<double> each;
  double sumZ = 0.0, sumS = 0.0;
  int32_t last = 0;
  for (int32_t i = 0; i < k; ++i) {
    double zi = 0.0, si = 0.0;
    last = ReadNoiseSample(zi, si);
    if (last < 1)
      return last;
    sumZ += zi;
    sumS += si;
    each.push_back(si);
  }
  z = sumZ / k;
  sqo = sumS / k;
  double var = 0.0;
  for (double v : each)
    var += (v - sqo) * (v - sqo);
  spread = std::sqrt(var / k);
  return last;
}

// Unit and HwConst must exist. The result and sqo come from the last successful reading; if none
// succeeds, 0.0 is returned and sqo stays unchanged.
double TMeasDevice::MeasureReferenceZeros(double& sqo)
{
  TUnitOTDR& u = *Unit;
  const int32_t saved = AfterStop;
  AfterStop = 0;
  u.GainIndex = 0;
  u.NonlinearityOff = 1;
  (*HwConst)[5] = 1;
  SetPath();
  SetOverload(1, 0);
  double z = 0.0, spread = 0.0;
  // A failed reading leaves the stored zero as it was.
  const int32_t got = ReadNoiseStats(z, sqo, spread, 15);
  if (got > 0)
    ZeroRatio[1] = z;
  PassIndex = 1;
  // The second gain is read only when the first zero exceeds 0.5; PassIndex becomes 2 even if that
  // reading fails.
  if (got > 0 && z > 0.5) {
    u.GainIndex = 1;
    SetPath();
    if (ReadNoiseStats(z, sqo, spread, 15) > 0)
      ZeroRatio[2] = z;
    PassIndex = 2;
  }
  if (saved == 1) {
    AfterStop = 1;
    SetPath();
  }
  return z;
}
