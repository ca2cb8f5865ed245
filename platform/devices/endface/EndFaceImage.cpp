/*
 * Turns a scene into pixels in three stages. Scene levels are averaged over sub-samples into a
 * plane of doubles, the plane is blurred if the scene asks for it, and only then is noise added
 * and the result rounded to bytes. Noise comes after the blur so that it stays independent from
 * pixel to pixel, and rounding comes last so that the earlier stages lose no precision.
 */
#include "endface/EndFaceImage.h"

#include <algorithm>
#include <cmath>

namespace endface {

namespace {

// Samples per pixel along each axis, so edges are antialiased.
constexpr int subSamples = 4;

// Deterministic normal noise: splitmix64 and Box-Muller.
class NoiseSource {
public:
  explicit NoiseSource(uint64_t seed) : state_(seed) {}
  double normal()
  {
    // Adding 1 keeps u1 above zero, so the logarithm stays finite. The shift leaves 53 bits, which
    // a double holds exactly.
    const double u1 = (static_cast<double>(next() >> 11) + 1.0) / 9007199254740993.0;
    const double u2 = static_cast<double>(next() >> 11) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

private:
  uint64_t next()
  {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  uint64_t state_;
};

double distanceToSegment(double px, double py, const Scratch& s)
{
  const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const double length2 = dx * dx + dy * dy;
  // A scratch whose ends coincide has no direction; t = 0 then measures the distance to that one
  // point, and the mark becomes a round dot.
  double t = length2 > 0 ? ((px - s.x0) * dx + (py - s.y0) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Grey level of the scene at a point of the unshifted picture.
double levelAt(const EndFaceScene& scene, double x, double y)
{
  const double ferrule = scene.brightness + scene.contrast;
  double level = ferrule;
  if (scene.fibre) {
    const double dx = x - scene.centreX, dy = y - scene.centreY;
    const double r2 = dx * dx + dy * dy;
    if (r2 < scene.coreRadius * scene.coreRadius)
      level = scene.brightness + scene.coreContrast;
    else if (r2 < scene.claddingRadius * scene.claddingRadius)
      level = scene.brightness;
  }
  // The first spot that covers the point decides, so overlapping spots do not add up. A scratch
  // over a spot does darken further, because its loop runs separately.
  for (const Spot& s : scene.spots) {
    const double dx = x - s.x, dy = y - s.y;
    if (dx * dx + dy * dy < s.radius * s.radius) {
      level -= s.depth;
      break;
    }
  }
  for (const Scratch& s : scene.scratches)
    if (distanceToSegment(x, y, s) < s.width / 2) {
      level -= s.depth;
      break;
    }
  return level;
}

void gaussianBlur(std::vector<double>& plane, uint32_t w, uint32_t h, double sigma)
{
  // Needs sigma above zero, which render checks. Three deviations each way hold nearly all the
  // weight: sigma 2 gives radius 6 and 13 weights.
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> kernel(static_cast<size_t>(2 * radius + 1));
  double total = 0;
  for (int i = -radius; i <= radius; ++i)
    total += kernel[static_cast<size_t>(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
  // Weights that add up to 1 leave a flat area at its level.
  for (double& k : kernel)
    k /= total;
  // The blur runs along rows into tmp, then along columns back into plane; writing in place would
  // feed blurred values to the neighbours still to come.
  std::vector<double> tmp(plane.size());
  const int iw = static_cast<int>(w), ih = static_cast<int>(h);
  // Edges are extended, as a lens sees beyond the sensor.
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      double sum = 0;
      for (int i = -radius; i <= radius; ++i)
        sum += kernel[static_cast<size_t>(i + radius)] *
               plane[static_cast<size_t>(y) * w + static_cast<size_t>(std::clamp(x + i, 0, iw - 1))];
      tmp[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = sum;
    }
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      double sum = 0;
      for (int i = -radius; i <= radius; ++i)
        sum += kernel[static_cast<size_t>(i + radius)] *
               tmp[static_cast<size_t>(std::clamp(y + i, 0, ih - 1)) * w + static_cast<size_t>(x)];
      plane[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = sum;
    }
}

}  // namespace

// Rows are padded to a multiple of 4 bytes: 33 gray pixels give (33 + 3) & ~3 = 36. The buffer
// size uses stride_, so stride_ must stay declared before pixels_.
EndFaceImage::EndFaceImage(uint32_t width, uint32_t height, PixelFormat format)
    : width_(width),
      height_(height),
      stride_((width * (format == PixelFormat::Bgr24 ? 3 : 1) + 3) & ~3u),
      format_(format),
      pixels_(static_cast<size_t>(stride_) * height)
{}

uint8_t EndFaceImage::gray(uint32_t x, uint32_t y) const
{
  return format_ == PixelFormat::Bgr24 ? row(y)[3 * x + 1] : row(y)[x];
}

EndFaceImage render(const EndFaceScene& scene, PixelFormat format)
{
  const uint32_t w = scene.width, h = scene.height;
  std::vector<double> plane(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      double sum = 0;
      for (int sy = 0; sy < subSamples; ++sy)
        for (int sx = 0; sx < subSamples; ++sx) {
          // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel. The shift is subtracted
          // because a picture moved right by 3 shows at x = 163 what was at 160.
          const double px = x + (sx + 0.5) / subSamples - scene.shiftX;
          const double py = y + (sy + 0.5) / subSamples - scene.shiftY;
          sum += levelAt(scene, px, py);
        }
      plane[static_cast<size_t>(y) * w + x] = sum / (subSamples * subSamples);
    }
  if (scene.blurRadius > 0)
    gaussianBlur(plane, w, h, scene.blurRadius);

  EndFaceImage image(w, h, format);
  // One generator runs through the pixels row by row, so a seed gives the same noise in either
  // format.
  NoiseSource noise(scene.seed);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* out = image.row(y);
    for (uint32_t x = 0; x < w; ++x) {
      double v = plane[static_cast<size_t>(y) * w + x];
      if (scene.noise > 0)
        v += scene.noise * noise.normal();
      const uint8_t g = static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 255l));
      if (format == PixelFormat::Bgr24)
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = g;
      else
        out[x] = g;
    }
  }
  return image;
}

}  // namespace endface
