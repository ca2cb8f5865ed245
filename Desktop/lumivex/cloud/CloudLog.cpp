/*
 * Keeps the log pointer atomic, so CloudLogError can run on one thread while SetCloudLog runs on
 * another.
 */
#include "CloudLog.h"

#include <atomic>
#include <cstdio>

#include "utility/TLogFile.h"

namespace {
std::atomic<TLogFile*> g_log{nullptr};
}

void SetCloudLog(TLogFile* log) { g_log = log; }

void CloudLogError(const char* text, const char* detail)
{
  if (TLogFile* log = g_log.load())
    log->Error('C', text, detail);
  else
    std::fprintf(stderr, "%s %s\n", text, detail);
}
