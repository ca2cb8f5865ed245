// Pixels of a rendered end face: 8-bit gray or 24-bit blue-green-red.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "endface/EndFaceScene.h"

namespace endface {

enum class PixelFormat : uint32_t { Gray8 = 1, Bgr24 = 2 };

class EndFaceImage {
public:
  EndFaceImage() = default;
  EndFaceImage(uint32_t width, uint32_t height, PixelFormat format);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t stride() const { return stride_; }
  PixelFormat format() const { return format_; }
  uint8_t* data() { return pixels_.data(); }
  const uint8_t* data() const { return pixels_.data(); }
  uint8_t* row(uint32_t y) { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* row(uint32_t y) const { return pixels_.data() + static_cast<size_t>(y) * stride_; }
  // Gray value of a pixel (the green byte of a colour pixel).
  uint8_t gray(uint32_t x, uint32_t y) const;

private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t stride_ = 0;
  PixelFormat format_ = PixelFormat::Gray8;
  std::vector<uint8_t> pixels_;
};

// Renders a scene; colour frames carry the gray level in all three bytes.
EndFaceImage render(const EndFaceScene& scene, PixelFormat format = PixelFormat::Gray8);

}  // namespace endface
