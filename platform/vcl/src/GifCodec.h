// GIF files: decoding every frame into whole pictures and encoding frames
// back, with the LZW compression of the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcl::detail {

struct GifFrame {
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, alpha 0 or 0xFF, width × height
  int delayMs = 0;
};

struct GifImage {
  int width = 0;
  int height = 0;
  int loopCount = 0;  // 0: endless (or no loop block)
  std::vector<GifFrame> frames;
};

// False with a reason for data that is not a readable GIF.
bool DecodeGif(const std::vector<uint8_t>& bytes, GifImage& image, std::string& error);
std::vector<uint8_t> EncodeGif(const GifImage& image);

}  // namespace vcl::detail
