// An analysis module whose service answers 7 or throws, as the test says.
#include <cstdint>
#include <stdexcept>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t throwOnCall = 0;
int32_t calls = 0;
}  // namespace

FAKE_EXPORT void FakeAnalysisControl(int32_t throwIt, int32_t* callCount)
{
  throwOnCall = throwIt;
  if (callCount != nullptr)
    *callCount = calls;
}

class TLogFile;
struct TAutoData;

FAKE_EXPORT void DllInit(TLogFile*) {}

FAKE_EXPORT int32_t ServiceFunction(uint32_t, uint32_t*, TAutoData*)
{
  ++calls;
  if (throwOnCall)
    throw std::runtime_error("analysis failed");
  return 7;
}
