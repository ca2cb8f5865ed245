// The desktop's "auto" module: the compiled-in analysis behind the module
// contract the program calls (code 0 analyse, 1 analyse and keep the link
// events). No exception leaves an export.
#include <windows.h>

#include <cstdint>
#include <exception>

#include "analysis/TAutoAnalyzer.h"
#include "analysis/TAutoData.h"
#include "sor/SorLog.h"
#include "utility/TLogFile.h"

namespace {

TLogFile* hostLog = nullptr;

void LogFailure(const char* text)
{
  if (hostLog != nullptr)
    hostLog->Error('M', "auto:", text);
}

}  // namespace

extern "C" {

__declspec(dllexport) void _DllInit(TLogFile* log)
{
  hostLog = log;
  SetSorLogFile(log);
}

// in: the address of the caller's int argument; out: its TAutoData.
__declspec(dllexport) int _ServiceFunction(int code, void* in, void* out)
{
  if (code != 0 && code != 1)
    return 0;
  auto* data = static_cast<TAutoData*>(out);
  if (data == nullptr || data->trace == nullptr)
    return 0;
  try {
    const uint32_t flags = in != nullptr ? static_cast<uint32_t>(*static_cast<int*>(in)) : 0u;
    TAutoAnalyzer analyzer;
    return analyzer.Service(static_cast<uint32_t>(code), &flags, data);
  } catch (const std::exception& e) {
    LogFailure(e.what());
  } catch (...) {
    LogFailure("exception");
  }
  return 0;
}

}  // extern "C"
