// ofd_analyse on synthetic end faces: 320 x 240 with four frames averaged,
// clean and with 50 defects, and 640 x 480. Reports the time per frame,
// pixels per second (items_per_second) and the heap allocations per frame
// after the first (allocs_per_frame), which should be 0. Beside each time,
// the floor of the same run (floor_ms) and the ratio to it (x_floor): the
// least work of the analysis's shape, each frame's pixels read once and a
// grey plane of them written once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "endface/EndFaceImage.h"
#include "ofd/FiberDefectAnalyser.h"
#include "ofd/Ofd.h"

#include "FloorRatio.h"
#include "HeapMeter.h"

namespace {

struct Setup {
  uint32_t width;
  uint32_t height;
  double radius;
  int defects;
};

// Frames of one scene with different noise, to be analysed in turn.
std::vector<endface::EndFaceImage> makeFrames(const Setup& s)
{
  endface::EndFaceScene scene;
  scene.width = s.width;
  scene.height = s.height;
  scene.centreX = s.width / 2.0;
  scene.centreY = s.height / 2.0;
  scene.claddingRadius = s.radius;
  scene.coreRadius = s.radius / 10;
  scene.blurRadius = 0.5;
  scene.noise = 2;
  // Spots spread over the cladding and the contact zone, off the edge band.
  for (int i = 0; i < s.defects; ++i) {
    const double angle = i * 2.39996;
    const double distance = s.radius * (i % 2 == 0 ? 0.3 + 0.5 * (i % 5) / 4 : 1.3 + 0.6 * (i % 7) / 6);
    scene.spots.push_back(endface::Spot{scene.centreX + distance * std::cos(angle),
                                        scene.centreY + distance * std::sin(angle), 1.0 + (i % 3) * 0.5, 60.0});
  }
  std::vector<endface::EndFaceImage> frames;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    scene.seed = seed;
    frames.push_back(endface::render(scene, endface::PixelFormat::Bgr24));
  }
  return frames;
}

// One frame's pass: each BGR pixel read and its grey value written.
double StreamingFloorSeconds(const std::vector<endface::EndFaceImage>& frames)
{
  const endface::EndFaceImage& f = frames.front();
  std::vector<uint8_t> grey(static_cast<size_t>(f.width()) * f.height());
  size_t next = 0;
  return bench::MedianSeconds([&] {
    const endface::EndFaceImage& frame = frames[next];
    next = (next + 1) % frames.size();
    for (uint32_t y = 0; y < frame.height(); ++y) {
      const uint8_t* row = frame.data() + static_cast<size_t>(y) * frame.stride();
      uint8_t* out = grey.data() + static_cast<size_t>(y) * frame.width();
      for (uint32_t x = 0; x < frame.width(); ++x)
        out[x] = static_cast<uint8_t>((row[3 * x] + 2 * row[3 * x + 1] + row[3 * x + 2]) / 4);
    }
    benchmark::DoNotOptimize(grey.data());
    benchmark::ClobberMemory();
  });
}

void analyseFrames(benchmark::State& state, const Setup& s)
{
  const std::vector<endface::EndFaceImage> frames = makeFrames(s);
  OfdHandle handle = nullptr;
  ofd_create(&handle);
  OfdOptions o = Ofd::defaultOptions();
  o.blurLimit = 1.0;
  o.framesAveraged = 4;
  o.minFiberRadius = s.radius - 3;
  o.maxFiberRadius = s.radius + 3;
  o.seedThreshold = 254;
  o.growThreshold = 253;
  ofd_set_options(handle, &o);

  std::vector<OfdImage> images;
  for (const auto& f : frames)
    images.push_back(OfdImage{2, f.width(), f.height(), f.stride(), const_cast<uint8_t*>(f.data()), 0, 0.133333});
  OfdResult result{};
  // The first frames build the context; the measured ones must not allocate.
  for (const OfdImage& image : images)
    ofd_analyse(handle, &image, &result, nullptr, nullptr);

  size_t next = 0;
  bench::OperationClock clock;
  const int64_t before = bench::AllocationCount();
  for (auto _ : state) {
    clock.Start();
    const int32_t rc = ofd_analyse(handle, &images[next], &result, nullptr, nullptr);
    clock.Stop();
    benchmark::DoNotOptimize(rc);
    next = (next + 1) % images.size();
  }
  const int64_t allocated = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] = static_cast<double>(allocated) / static_cast<double>(state.iterations());
  state.counters["defects"] = result.defectCount;
  state.counters["conclusion"] = result.conclusion;
  state.SetItemsProcessed(state.iterations() * int64_t{s.width} * s.height);
  ofd_destroy(handle);
  clock.Report(state, "floor", StreamingFloorSeconds(frames));
}

void BM_Analyse320x240Clean(benchmark::State& state) { analyseFrames(state, Setup{320, 240, 45, 0}); }
void BM_Analyse320x240With50Defects(benchmark::State& state) { analyseFrames(state, Setup{320, 240, 45, 50}); }
void BM_Analyse640x480Clean(benchmark::State& state) { analyseFrames(state, Setup{640, 480, 90, 0}); }

BENCHMARK(BM_Analyse320x240Clean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analyse320x240With50Defects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analyse640x480Clean)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
