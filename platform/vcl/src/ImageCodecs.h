// Encoders of straight RGBA pixels into PNG and JPEG bytes (decoding goes
// through the drawing stand-in's image loader).
#pragma once

#include <cstdint>
#include <vector>

namespace vcl::detail {

// False when the encoder fails.
bool EncodePng(const uint8_t* rgba, int width, int height, bool withAlpha, std::vector<uint8_t>& out);
bool EncodeJpeg(const uint8_t* rgba, int width, int height, int quality, bool grayscale, std::vector<uint8_t>& out);

bool IsPng(const std::vector<uint8_t>& bytes);
bool IsJpeg(const std::vector<uint8_t>& bytes);
bool IsGif(const std::vector<uint8_t>& bytes);

}  // namespace vcl::detail
