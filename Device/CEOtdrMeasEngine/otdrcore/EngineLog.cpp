/*
 * Sends error and message lines to one shared, borrowed log pointer; while it is null, the lines
 * are dropped silently.
 */
#include "otdrcore/EngineLog.h"

#include "utility/TLogFile.h"

namespace {
TLogFile* engineLog = nullptr;
}

TLogFile* EngineLog() { return engineLog; }
void SetEngineLog(TLogFile* log) { engineLog = log; }

void LogError(char source, const char* tag, const char* text)
{
  if (engineLog != nullptr)
    engineLog->Error(source, tag, text);
}

void LogMessage(char source, const char* tag, const char* text)
{
  if (engineLog != nullptr)
    engineLog->Message(source, tag, text);
}
