// PCM WAV files: written field by field (little-endian), read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace win::sound {

struct PcmSound {
  uint32_t sampleRate = 44100;
  uint16_t channels = 1;
  uint16_t bitsPerSample = 16;
  std::vector<uint8_t> data;  // interleaved samples

  // Length in milliseconds, rounded up.
  uint32_t DurationMs() const;
};

std::vector<uint8_t> EncodeWav(const PcmSound& sound);
// Nothing for bytes that are no PCM WAV file.
std::optional<PcmSound> DecodeWav(const std::vector<uint8_t>& bytes);

// Writes the sound over the file; false when it cannot be written.
bool WriteWav(const std::filesystem::path& file, const PcmSound& sound);

// A sine tone of the frequency and length at half of full scale.
PcmSound SineTone(double frequency, uint32_t durationMs, uint32_t sampleRate = 44100);

}  // namespace win::sound
