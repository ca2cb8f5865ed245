/*
 * Converts PCM sound to and from the bytes of a WAV file, and makes sine tones to play. EncodeWav
 * lays a fixed 44-byte header before the samples and WriteWav stores the result, while DecodeWav
 * walks the chunks it finds and skips unknown ones. Numbers pass through the Put and Get helpers
 * byte by byte, so the host's byte order doesn't matter.
 */
#include "WavFile.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace win::sound {
namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
  // The top byte is widened to unsigned first: shifted as an int, 0x80 or more would reach the
  // sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

constexpr uint16_t kFormatPcm = 1;

}  // namespace

uint32_t PcmSound::DurationMs() const
{
  // No channels or fewer than 8 bits make this 0, which must not reach the division.
  uint64_t frameBytes = uint64_t{channels} * (bitsPerSample / 8);
  if (!frameBytes || !sampleRate)
    return 0;
  uint64_t frames = data.size() / frameBytes;
  // Milliseconds of the frames, rounded up.
  return static_cast<uint32_t>((frames * 1000 + sampleRate - 1) / sampleRate);
}

std::vector<uint8_t> EncodeWav(const PcmSound& s)
{
  std::vector<uint8_t> out;
  uint16_t blockAlign = static_cast<uint16_t>(s.channels * (s.bitsPerSample / 8));
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // Counts what follows these first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for the data
  // header, then the samples.
  Put32(out, static_cast<uint32_t>(36 + s.data.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, s.channels);
  Put32(out, s.sampleRate);
  Put32(out, s.sampleRate * blockAlign);  // bytes per second
  Put16(out, blockAlign);
  Put16(out, s.bitsPerSample);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, static_cast<uint32_t>(s.data.size()));
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

std::optional<PcmSound> DecodeWav(const std::vector<uint8_t>& b)
{
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  PcmSound s;
  // The fields of s start with usable defaults, so only these flags reveal a chunk that never
  // came.
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = Get32(b, at + 4);
    size_t body = at + 8;
    // The loop condition keeps body within the buffer, so this subtraction cannot wrap.
    if (size > b.size() - body)
      size = static_cast<uint32_t>(b.size() - body);  // a cut last chunk keeps what is there
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      if (Get16(b, body) != kFormatPcm)
        return std::nullopt;
      s.channels = Get16(b, body + 2);
      s.sampleRate = Get32(b, body + 4);
      s.bitsPerSample = Get16(b, body + 14);
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      s.data.assign(b.begin() + static_cast<long>(body), b.begin() + static_cast<long>(body + size));
      haveData = true;
    }
    // Chunks start on even offsets: a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  if (!haveFormat || !haveData || !s.channels || !s.sampleRate || (s.bitsPerSample != 8 && s.bitsPerSample != 16))
    return std::nullopt;
  return s;
}

bool WriteWav(const std::filesystem::path& file, const PcmSound& sound)
{
  std::vector<uint8_t> bytes = EncodeWav(sound);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

PcmSound SineTone(double frequency, uint32_t durationMs, uint32_t sampleRate)
{
  PcmSound s;
  s.sampleRate = sampleRate;
  // 200 ms at 44100 Hz gives 8820 frames; the 64-bit product leaves room for long tones.
  uint64_t frames = uint64_t{sampleRate} * durationMs / 1000;
  s.data.reserve(frames * 2);
  for (uint64_t i = 0; i < frames; ++i) {
    // Sample i of a sine at half of full scale.
    double value = 0.5 * std::sin(2 * M_PI * frequency * static_cast<double>(i) / sampleRate);
    // At the peak 16383.5 rounds to 16384, which fits 16 bits; frequency 0 gives silence.
    auto sample = static_cast<int16_t>(std::lround(value * 32767));
    s.data.push_back(static_cast<uint8_t>(sample));
    s.data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
  }
  return s;
}

}  // namespace win::sound
