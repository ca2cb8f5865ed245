// Decoding one 320 x 240 motion-JPEG frame of each scope type into a bitmap,
// as the streaming thread does for every frame (target: 2 ms on one core).
// Beside each time, the floor of the same run (floor_ms) and the ratio to
// it (x_floor): the least work of a decode's shape, the frame's bytes read
// once and the bitmap's pixels (three bytes each) written once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BitmapDocument.h"
#include "CameraStreaming.h"
#include "FloorRatio.h"
#include "cam/CameraDriver.h"

namespace {

HRESULT DirectFactory(IImagingFactory** factory)
{
  *factory = CreateImagingFactoryObject();
  return S_OK;
}

double StreamingFloorSeconds(const std::vector<uint8_t>& frame, const SIZE& size)
{
  std::vector<uint8_t> pixels(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy) * 3);
  return bench::MedianSeconds([&] {
    uint8_t seen = 0;
    for (const uint8_t b : frame)
      seen = static_cast<uint8_t>(seen ^ b);
    for (uint8_t& p : pixels)
      p = seen;
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  });
}

void DecodeFrame(benchmark::State& state)
{
  const DWORD model = static_cast<DWORD>(state.range(0));
  CBitmapDocument::SetFactoryMaker(&DirectFactory);
  CBitmapDocument document;
  document.stream.scopeType = model == 2760 ? 1 : 2;
  const std::vector<uint8_t> frame = MakeCameraFrame(model, "core-spot", 1);
  SIZE size{};
  bench::OperationClock clock;
  for (auto _ : state) {
    IBitmapImage* bitmap = nullptr;
    clock.Start();
    GetBMI(document, frame.data(), static_cast<DWORD>(frame.size()), &bitmap);
    clock.Stop();
    benchmark::DoNotOptimize(bitmap);
    if (bitmap) {
      bitmap->GetSize(&size);
      bitmap->Release();
    }
  }
  CBitmapDocument::SetFactoryMaker(nullptr);
  if (size.cx > 0 && size.cy > 0)
    clock.Report(state, "floor", StreamingFloorSeconds(frame, size));
  else
    state.SkipWithError("no bitmap decoded");
}

}  // namespace

BENCHMARK(DecodeFrame)->Arg(2760)->Arg(3141)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
