/*
 * Hands errors and warnings to one sink shared by the whole process, a function with its context.
 * Without a sink they are dropped.
 */
#include "sor/SorLog.h"

#include <mutex>

#include "utility/TLogFile.h"

namespace {
// Guards the pair, so that no message meets a function with another sink's context.
std::mutex sinkLock;
SorLogFunction sinkFunction = nullptr;
void* sinkContext = nullptr;
}  // namespace

void SetSorLog(SorLogFunction function, void* context)
{
  std::lock_guard<std::mutex> lock(sinkLock);
  sinkFunction = function;
  sinkContext = context;
}

void SetSorLogFile(TLogFile* log)
{
  const SorLogFunction toFile = [](void* context, char source, char kind, const char* tag, const char* text) {
    auto* file = static_cast<TLogFile*>(context);
    if (kind == 'W')
      file->Warning(source, tag, text);
    else
      file->Error(source, tag, text);
  };
  SetSorLog(log != nullptr ? toFile : nullptr, log);
}

namespace {
void Report(char source, char kind, const char* tag, const char* text)
{
  // Held during the call: a replaced sink is out of use once SetSorLog returns, but a sink must
  // not log itself.
  std::lock_guard<std::mutex> lock(sinkLock);
  if (sinkFunction != nullptr)
    sinkFunction(sinkContext, source, kind, tag, text);
}
}  // namespace

void SorLogError(char source, const char* tag, const char* text) { Report(source, 'E', tag, text); }

void SorLogWarning(char source, const char* tag, const char* text) { Report(source, 'W', tag, text); }
