// The analysed frame as an RGB picture with the zones and defects drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "endface/EndFaceImage.h"
#include "ofd/Ofd.h"

namespace ofdtool {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // red, green, blue; rows without padding
};

// Zone circles and the centre when a fibre was found; defect boxes coloured
// by size class (0 green, 1 yellow, 2 red). Points off the frame are dropped.
RgbImage annotate(const endface::EndFaceImage& frame, const OfdResult& result);

// Writes an 8-bit RGB PNG; false with a reason when it cannot.
bool writePng(const RgbImage& image, const std::string& path, std::string& error);

}  // namespace ofdtool
