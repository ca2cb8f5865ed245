// Decoding one 320 x 240 motion-JPEG frame of each scope type into a bitmap,
// as the streaming thread does for every frame (target: 2 ms on one core).
#include <benchmark/benchmark.h>

#include "BitmapDocument.h"
#include "CameraStreaming.h"
#include "cam/CameraDriver.h"

namespace {

HRESULT DirectFactory(IImagingFactory** factory)
{
  *factory = CreateImagingFactoryObject();
  return S_OK;
}

void DecodeFrame(benchmark::State& state)
{
  const DWORD model = static_cast<DWORD>(state.range(0));
  CBitmapDocument::SetFactoryMaker(&DirectFactory);
  CBitmapDocument document;
  document.stream.scopeType = model == 2760 ? 1 : 2;
  const std::vector<uint8_t> frame = MakeCameraFrame(model, "core-spot", 1);
  for (auto _ : state) {
    IBitmapImage* bitmap = nullptr;
    GetBMI(document, frame.data(), static_cast<DWORD>(frame.size()), &bitmap);
    benchmark::DoNotOptimize(bitmap);
    if (bitmap)
      bitmap->Release();
  }
  CBitmapDocument::SetFactoryMaker(nullptr);
}

}  // namespace

BENCHMARK(DecodeFrame)->Arg(2760)->Arg(3141)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
