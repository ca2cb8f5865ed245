// The exports of autoanalysis.so: the host's log, the version text and the
// analysis requests. No exception leaves an export.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoData.h"
#include "sor/SorLog.h"
#include "standin/text.h"
#include "utility/TLogFile.h"
#include "utility/TProjectRCVersion.h"

namespace {

// Returned when a request failed inside the module: the comparison could
// not be carried out.
constexpr int32_t ServiceFailure = 10003;

TLogFile* hostLog = nullptr;
HINSTANCE moduleInstance = nullptr;
std::string versionText;
std::string modulePath;

void ReadModuleVersion()
{
  TProjectRCVersion version(moduleInstance);
  const char* path = nullptr;
  if (version.GetModulePath(&path) && path != nullptr && *path != '\0')
    modulePath = path;
  const WCHAR* text = nullptr;
  if (version.GetFileVersion(&text) && text != nullptr)
    versionText = win::Utf16ToUtf8(text);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
  try {
    if (reason == DLL_PROCESS_ATTACH) {
      moduleInstance = instance;
      ReadModuleVersion();
    } else if (reason == DLL_PROCESS_DETACH) {
      // The texts are left alone: a library still loaded at the program's end
      // is freed after its statics were destroyed, and goes with its memory
      // anyway (an attach reads them anew).
      SetSorLog(nullptr, nullptr);
    }
  } catch (...) {}
  return TRUE;
}

__declspec(dllexport) void DllInit(TLogFile* log)
{
  hostLog = log;
  SetSorLogFile(log);
}

__declspec(dllexport) int32_t GetModuleVersion(char* buffer, int32_t size)
{
  const int32_t needed = static_cast<int32_t>(versionText.size()) + 1;
  if (buffer == nullptr)
    return needed;
  const int32_t n = std::max(0, std::min(needed, size));
  std::memcpy(buffer, versionText.c_str(), static_cast<size_t>(n));
  return n;
}

__declspec(dllexport) int32_t ServiceFunction(uint32_t code, uint32_t* flags, TAutoData* args)
{
  try {
    TAutoAnalyzer analyzer;
    return analyzer.Service(code, flags, args);
  } catch (const char* text) {
    if (hostLog != nullptr)
      hostLog->Error('A', "ServiceFunction", text);
  } catch (const std::exception& e) {
    if (hostLog != nullptr)
      hostLog->Error('A', "ServiceFunction", e.what());
  } catch (...) {
    if (hostLog != nullptr)
      hostLog->Error('A', "ServiceFunction", "exception");
  }
  return ServiceFailure;
}

}  // extern "C"
