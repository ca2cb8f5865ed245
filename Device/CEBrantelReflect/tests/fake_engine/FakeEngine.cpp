// A stand-in engine for the binding's tests: it exports DllInit, two of the
// engine's entries and one multi-device form, and reports what it was given.
#include <cstdint>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
char baseFolder[512];
void* logFile = nullptr;
void* lenUnit = nullptr;
int initCalls = 0;
}  // namespace

class TLogFile;
class TLenUnit;

// The engine's own entry type: the binding calls it through that.
FAKE_EXPORT void DllInit(const char* folder, TLogFile* log, TLenUnit* unit)
{
  std::strncpy(baseFolder, folder ? folder : "", sizeof baseFolder - 1);
  logFile = log;
  lenUnit = unit;
  ++initCalls;
}

FAKE_EXPORT int32_t InitOTDR(int32_t mode, const char*, int32_t) { return mode + 1; }
FAKE_EXPORT int32_t ServiceFunction(int32_t code, void*, void*) { return code * 2; }
FAKE_EXPORT intptr_t MD_AddDevice() { return 42; }

// What DllInit received, for the test.
FAKE_EXPORT const char* FakeBaseFolder() { return baseFolder; }
FAKE_EXPORT void* FakeLogFile() { return logFile; }
FAKE_EXPORT void* FakeLenUnit() { return lenUnit; }
FAKE_EXPORT int FakeInitCalls() { return initCalls; }
