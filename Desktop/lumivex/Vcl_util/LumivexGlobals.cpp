/*
 * Holds the shared pointers, null at the start, and passes log lines to LogFile. Without a log the
 * lines are dropped, and a null detail becomes an empty text.
 */
#include "LumivexGlobals.h"

#include "utility/TLogFile.h"

TStringResource* StringResource = nullptr;
TLogFile* LogFile = nullptr;
TLenUnit* LenUnit = nullptr;
TModules* Modules = nullptr;

void LogError(char source, const char* text, const char* detail)
{
  if (LogFile != nullptr)
    LogFile->Error(source, text, detail != nullptr ? detail : "");
}

void LogMessage(char source, const char* text, const char* detail)
{
  if (LogFile != nullptr)
    LogFile->Message(source, text, detail != nullptr ? detail : "");
}
