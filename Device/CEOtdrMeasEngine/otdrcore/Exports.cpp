// The exported entry points of otdrcore.so. No exception leaves them.
#include <windows.h>

#include "EngineLog.h"
#include "OtdrEngine.h"

class TLenUnit;
class TLogFile;

#define OTDRCORE_EXPORT extern "C" __attribute__((visibility("default")))

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      Engine().Initialised = false;
    } else if (reason == DLL_PROCESS_DETACH) {
      EngineTearDown();
    }
  } catch (...) {
  }
  return TRUE;
}

OTDRCORE_EXPORT void DllInit(const char* baseFolder, TLogFile* logger, TLenUnit* lenUnit) {
  try {
    EngineSetUp(baseFolder, logger, lenUnit);
  } catch (...) {
    // A set-up that could not complete leaves the engine uninitialised.
    EngineTearDown();
  }
}

OTDRCORE_EXPORT int32_t InitOTDR(int32_t mode, const char* text, int32_t number) {
  if (!EngineGuard()) return 1;
  try {
    return EngineInitOTDR(mode, text, number);
  } catch (...) {
    LogError('T', "InitOTDR", "exception");
    return -1;
  }
}
