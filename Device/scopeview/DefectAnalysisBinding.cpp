/*
 * Runs the end-face analyser on one frame at a time and paints its findings into a copy of that
 * frame. Create must come first: it makes the analyser handle, the result record and the two image
 * descriptions that Analyse then fills in for each frame. Analyse clones the frame, has the
 * analyser write a result and a label plane, draws defects and zones from them, and refreshes the
 * live summary. The Canvas helper does the drawing and clips each point, so shapes may reach over
 * the picture's edge.
 */
#include "DefectAnalysisBinding.h"

#include <algorithm>

#include "FiberDefectAnalyserException.h"
#include "ofd/StandardZones.h"

namespace {

// One pixel of a 24-bit picture, points outside left alone.
struct Canvas {
  uint8_t* pixels;
  int32_t stride;
  int64_t width;
  int64_t height;

  void Put(int64_t x, int64_t y, uint8_t b, uint8_t g, uint8_t r) const
  {
    if (x < 0 || y < 0 || x >= width || y >= height)
      return;
    // Rows are stride bytes apart and pixels three bytes in blue, green, red order: with a stride
    // of 960, x = 4 and y = 2 land at offset 1932. Only 24-bit pictures fit this layout.
    uint8_t* p = pixels + y * stride + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }

  void Box(const OfdDefect& d, uint8_t b, uint8_t g, uint8_t r) const
  {
    // Right and bottom are exclusive: left 10 and right 14 give w = 4, and the sides are drawn in
    // columns 10 and 13.
    const int64_t w = d.right - d.left;
    const int64_t h = d.bottom - d.top;
    for (int64_t i = 0; i < w; ++i) {
      Put(d.left + i, d.top, b, g, r);
      Put(d.left + i, d.top + h - 1, b, g, r);
    }
    for (int64_t j = 0; j < h; ++j) {
      Put(d.left, d.top + j, b, g, r);
      Put(d.left + w - 1, d.top + j, b, g, r);
    }
  }

  // The midpoint circle walked over one quadrant, each step plotted in all
  // four.
  void Circle(int64_t cx, int64_t cy, int64_t radius, uint8_t b, uint8_t g, uint8_t r) const
  {
    if (radius <= 0)
      return;
    int64_t x = 0;
    int64_t y = radius;
    const int64_t r2 = radius * radius;
    // Runs from the top of the circle until y falls below zero. Radius 2 plots (0,2), (1,2), (2,1)
    // and (2,0). At y = 0 the step down has the smallest error, 1, so y becomes -1 and the walk
    // ends.
    while (y >= 0) {
      Put(cx + x, cy + y, b, g, r);
      Put(cx - x, cy + y, b, g, r);
      Put(cx + x, cy - y, b, g, r);
      Put(cx - x, cy - y, b, g, r);
      // The next of the three neighbours that stays nearest the circle.
      const auto error = [&](int64_t px, int64_t py) {
        const int64_t e = px * px + py * py - r2;
        return e < 0 ? -e : e;
      };
      const int64_t right = error(x + 1, y);
      const int64_t down = error(x, y - 1);
      const int64_t diagonal = error(x + 1, y - 1);
      if (diagonal <= right && diagonal <= down) {
        ++x;
        --y;
      } else if (right < down) {
        ++x;
      } else {
        --y;
      }
    }
  }
};

}  // namespace

uint32_t VerdictOfConclusion(int32_t conclusion)
{
  switch (conclusion) {
  case OfdPassed:
    return VerdictPass;
  case OfdNotStable:
    return VerdictShake;
  case OfdBlurred:
    return VerdictNoFocus;
  case OfdNoFiber:
    return VerdictNoFiber;
  case OfdNotCentred:
    return VerdictNoCenter;
  default:
    // A defect verdict and a conclusion not listed above both end here, so an unknown value counts
    // as a fail and not as a pass.
    return VerdictFail;
  }
}

DefectAnalysisBinding::~DefectAnalysisBinding() { Destroy(); }

// Can be called repeatedly, since the handle is nulled once it is destroyed. The scope type,
// overlay style, verdict and live summary keep their last values, while a pointer taken earlier
// from GetResult becomes invalid.
void DefectAnalysisBinding::Destroy()
{
  if (handle_)
    ofd_destroy(handle_);
  handle_ = nullptr;
  result_.reset();
  labelPixels_.clear();
  image_ = OfdImage{};
  labels_ = OfdImage{};
}

void DefectAnalysisBinding::Create(int32_t scopeType, int32_t fibreMode)
{
  Destroy();
  if (ofd_create(&handle_) != 0 || !handle_) {
    handle_ = nullptr;
    throw FiberDefectAnalyserException("ofd_create FAILED");
  }
  // Set before WriteOptions, which chooses the fibre radii by scopeType_. Scope type 0 gets no
  // options written, and Analyse returns null for it.
  scopeType_ = scopeType;
  live_[InspectionSummary::Multimode] = fibreMode == 1 ? 1 : 0;
  if (scopeType == 1 || scopeType == 2)
    WriteOptions(fibreMode);
  result_ = std::make_unique<OfdResult>();
  const double frameTime = scopeType == 2 ? 0.1 : 0.133333;
  image_ = OfdImage{2, 320, 240, 320 * 3, nullptr, 0, frameTime};
  labels_ = OfdImage{1, 320, 240, 320, nullptr, 0, frameTime};
}

void DefectAnalysisBinding::WriteOptions(int32_t fibreMode)
{
  // Starts from the analyser's current options, so that fields not assigned below keep their
  // values when the whole structure is written back.
  OfdOptions options{};
  if (ofd_get_options(handle_, &options) != 0)
    throw FiberDefectAnalyserException("ofd_get_options FAILED");
  options.blurLimit = 1.0;
  Ofd::setStandardZones(options, fibreMode == 1);
  options.pyramidFactor = 1;
  options.framesAveraged = 4;
  options.minFiberRadius = scopeType_ == 1 ? 42.0 : 17.0;
  options.maxFiberRadius = scopeType_ == 1 ? 48.0 : 23.0;
  options.seedThreshold = 254;
  options.growThreshold = 253;
  options.dropHarmless = 1;
  if (ofd_set_options(handle_, &options) != 0)
    throw FiberDefectAnalyserException("ofd_set_options FAILED");
}

OfdOptions DefectAnalysisBinding::GetOptions() const
{
  OfdOptions options{};
  if (handle_)
    ofd_get_options(handle_, &options);
  return options;
}

void DefectAnalysisBinding::SetFibreMode(int32_t mode)
{
  // The summary word changes even without an analyser; Create sets it again from its own argument.
  live_[InspectionSummary::Multimode] = mode == 1 ? 1 : 0;
  if (handle_ && (scopeType_ == 1 || scopeType_ == 2))
    WriteOptions(mode);
}

IBitmapImage* DefectAnalysisBinding::Analyse(IBitmapImage* frame)
{
  if (!frame || !handle_ || scopeType_ == 0)
    return nullptr;
  SIZE size{};
  PixelFormatID format = 0;
  if (FAILED(frame->GetSize(&size)) || FAILED(frame->GetPixelFormatID(&format)) || size.cx <= 0 || size.cy <= 0)
    return nullptr;
  IBasicBitmapOps* ops = nullptr;
  IBitmapImage* clone = nullptr;
  if (FAILED(frame->QueryInterface(IID_IBasicBitmapOps, reinterpret_cast<void**>(&ops))))
    return nullptr;
  // The overlays go into this clone, so the caller's frame keeps its picture.
  const HRESULT cloned = ops->Clone(nullptr, &clone, TRUE);
  ops->Release();
  if (FAILED(cloned) || !clone)
    return nullptr;
  BitmapData data{};
  if (FAILED(clone->LockBits(nullptr, ImageLockModeRead | ImageLockModeWrite, format, &data))) {
    clone->Release();
    return nullptr;
  }
  const auto width = static_cast<uint32_t>(size.cx);
  const auto height = static_cast<uint32_t>(size.cy);
  // The label plane follows the frame's size.
  labelPixels_.assign(static_cast<size_t>(width) * height, 0);
  image_.width = width;
  image_.height = height;
  image_.stride = static_cast<uint32_t>(data.Stride);
  image_.pixels = static_cast<uint8_t*>(data.Scan0);
  labels_.width = width;
  labels_.height = height;
  labels_.stride = width;
  labels_.pixels = labelPixels_.data();
  *result_ = OfdResult{};
  // Must run before any drawing: analyser and overlays share the same locked pixels, and overlay
  // colours would otherwise be analysed as part of the picture. The label plane was zeroed above,
  // so no labels remain from the previous frame.
  ofd_analyse(handle_, &image_, result_.get(), &labels_, nullptr);

  auto* pixels = static_cast<uint8_t*>(data.Scan0);
  DrawDefects(pixels, data.Stride, width, height);
  verdict_ = VerdictOfConclusion(result_->conclusion);
  // Zones are drawn only for a pass or a fail; with the other verdicts the picture shows at most
  // the defects.
  if (verdict_ == VerdictPass || verdict_ == VerdictFail)
    DrawZones(pixels, data.Stride, width, height);

  live_[InspectionSummary::Valid] = 1;
  live_[InspectionSummary::ScopeType] = static_cast<uint32_t>(scopeType_);
  live_[InspectionSummary::OverlayStyle] = rectangles_ ? 1 : 0;
  live_[InspectionSummary::Verdict] = verdict_;
  // The target is the zone's defect word plus the second index: counts[1][2] goes to ZoneBDefects
  // (14) + 2 = word 16. First index 3 belongs to zone D, and index 2 is not copied. The remaining
  // count words stay at their initial zero.
  live_[9] = result_->counts[0][1];
  live_[10] = result_->counts[0][2];
  live_[15] = result_->counts[1][1];
  live_[16] = result_->counts[1][2];
  live_[21] = result_->counts[3][1];
  live_[22] = result_->counts[3][2];

  if (FAILED(clone->UnlockBits(&data))) {
    clone->Release();
    return nullptr;
  }
  // The pointer was valid only while the clone was locked.
  image_.pixels = nullptr;
  return clone;
}

void DefectAnalysisBinding::DrawDefects(uint8_t* pixels, int32_t stride, uint32_t width, uint32_t height) const
{
  const Canvas canvas{pixels, stride, width, height};
  const uint64_t labelCount = static_cast<uint64_t>(width) * height;
  for (uint32_t i = 0; i < result_->defectCount && result_->defects; ++i) {
    const OfdDefect& d = result_->defects[i];
    if (d.zone == 0)
      continue;
    if (rectangles_) {
      if (d.sizeClass == 2)
        canvas.Box(d, 0, 0, 255);
      else
        canvas.Box(d, 0, 255, 0);
      continue;
    }
    if (d.sizeClass != 1 && d.sizeClass != 2)
      continue;
    // The label plane from the box's first row to its last, kept inside
    // the plane; each label's pixel found by the frame's stride.
    const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(d.top) * width + d.left);
    const int64_t last =
        std::min<int64_t>(static_cast<int64_t>(labelCount) - 1, static_cast<int64_t>(d.bottom) * width + d.right);
    // The run takes in whole rows between the box's first and last, including columns outside the
    // box, so the label comparison decides which pixels belong to the defect. With a width of 320,
    // top 10 and left 5 start it at index 3205, which maps back to x = 5, y = 10.
    for (int64_t at = first; at <= last; ++at) {
      const uint8_t label = labelPixels_[static_cast<size_t>(at)];
      if (label <= 2 || label != d.label)
        continue;
      if (d.sizeClass == 1)
        canvas.Put(at % width, at / width, 0, 255, 0);
      else
        canvas.Put(at % width, at / width, 0, 0, 255);
    }
  }
}

void DefectAnalysisBinding::DrawZones(uint8_t* pixels, int32_t stride, uint32_t width, uint32_t height) const
{
  const Canvas canvas{pixels, stride, width, height};
  const OfdResult& r = *result_;
  canvas.Put(r.centerX, r.centerY, 250, 0, 250);
  canvas.Circle(r.centerX, r.centerY, r.zoneBRadius, 0, 240, 240);
  canvas.Circle(r.centerX, r.centerY, r.zoneARadius, 250, 0, 250);
  canvas.Circle(r.centerX, r.centerY, r.zoneCRadius, 255, 0, 0);
  canvas.Circle(r.centerX, r.centerY, r.zoneDRadius, 0, 255, 255);
}
