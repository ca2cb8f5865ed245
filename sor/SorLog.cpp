#include "sor/SorLog.h"

#include <mutex>

namespace {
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

void SorLogError(char source, const char* tag, const char* text)
{
  std::lock_guard<std::mutex> lock(sinkLock);
  if (sinkFunction != nullptr)
    sinkFunction(sinkContext, source, tag, text);
}
