// The exported entry points of otdrcore.so. No exception leaves them.
#include <windows.h>

#include "otdrcore/EngineLog.h"
#include "otdrcore/MeasControl.h"
#include "otdrcore/OtdrEngine.h"
#include "otdrcore/ServiceFunction.h"

class TLenUnit;
class TLogFile;
class TSorData;

#define OTDRCORE_EXPORT extern "C" __attribute__((visibility("default")))

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      // The guarded exports answer 1 until DllInit has set this flag to true.
      Engine().Initialised = false;
    } else if (reason == DLL_PROCESS_DETACH) {
      EngineTearDown();
    }
  } catch (...) {}
  return TRUE;
}

// Must run before the other exports. The logger and the length unit are kept as plain pointers, so
// both have to outlive the engine's use of them.
OTDRCORE_EXPORT void DllInit(const char* baseFolder, TLogFile* logger, TLenUnit* lenUnit)
{
  try {
    EngineSetUp(baseFolder, logger, lenUnit);
  } catch (...) {
    // A set-up that could not complete leaves the engine uninitialised.
    EngineTearDown();
  }
}

OTDRCORE_EXPORT int32_t InitOTDR(int32_t mode, const char* text, int32_t number)
{
  if (!EngineGuard())
    return 1;
  try {
    return EngineInitOTDR(mode, text, number);
  } catch (...) {
    LogError('T', "InitOTDR", "exception");
    return -1;
  }
}

// A failure inside a measurement export is reported as the module's
// failure with no code of its own.
OTDRCORE_EXPORT int32_t MeasPrepare(int32_t kind)
{
  if (!EngineGuard())
    return 1;
  try {
    return EngineMeasPrepare(kind);
  } catch (...) {
    LogError('T', "MeasPrepare", "exception");
    return kMeasResultModuleBase;
  }
}

// The trace handed out through out stays the instrument's own: the caller must not free it, and
// the next step works on the same object.
OTDRCORE_EXPORT int32_t MeasStep(TSorData** out)
{
  if (!EngineGuard())
    return 1;
  try {
    return EngineMeasStep(out);
  } catch (...) {
    LogError('T', "MeasStep", "exception");
    return kMeasResultModuleBase;
  }
}

OTDRCORE_EXPORT int32_t MeasStop(TSorData** out, int32_t quick)
{
  if (!EngineGuard())
    return 1;
  try {
    return EngineMeasStop(out, quick);
  } catch (...) {
    LogError('T', "MeasStop", "exception");
    return kMeasResultModuleBase;
  }
}

// Prepares, measures and analyses in one blocking call, so no MeasPrepare is needed before it.
OTDRCORE_EXPORT int32_t MeasFull(TSorData** out)
{
  if (!EngineGuard())
    return 1;
  try {
    return EngineMeasFull(out);
  } catch (...) {
    LogError('T', "MeasFull", "exception");
    return kMeasResultModuleBase;
  }
}

// An exception gives -1, which ParamText also returns for missing input; the log line tells the
// two apart.
OTDRCORE_EXPORT int32_t ServiceFunction(int32_t code, void* in, void* out)
{
  if (!EngineGuard())
    return 1;
  try {
    return EngineServiceFunction(code, in, out);
  } catch (...) {
    LogError('T', "ServiceFunction", "exception");
    return -1;
  }
}
