/*
 * Holds the global log file pointer, which must be set before the log helpers are used, and can
 * silence PoDoFo's log messages.
 */
#include "devui/Logging.h"

#include "devui/FatalAssertion.h"
#include "utility/TLogFile.h"

#include <podofo/podofo.h>

namespace {

constexpr const char* kAssertSource = "Logging";

class NullLoggingCallback : public PoDoFo::PdfError::LogMessageCallback {
public:
  void LogMessage(PoDoFo::ELogSeverity, const char*, const char*, va_list&) override {}
  void LogMessage(PoDoFo::ELogSeverity, const wchar_t*, const wchar_t*, va_list&) override {}
};

}  // namespace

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

// SetLogMessageCallback returns the callback it replaces, which is deleted here and so must have
// come from new.
void InstallNullLoggingCallback() { delete PoDoFo::PdfError::SetLogMessageCallback(new NullLoggingCallback()); }
