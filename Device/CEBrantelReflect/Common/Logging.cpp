#include "Logging.h"

#include "FatalAssertion.h"
#include "utility/TLogFile.h"

namespace {
constexpr const char* kAssertSource = "Logging";
}

TLogFile* LogFile = nullptr;

TLogFile* GetLogFile()
{
  FATAL_ASSERT(LogFile);
  return LogFile;
}

void LogMessage(const char* text, const char* detail)
{
  FATAL_ASSERT(LogFile);
  LogFile->Message('U', text, detail);
}
