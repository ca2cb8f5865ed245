// The process-wide objects of the desktop program, created and freed by the
// main window; null while they do not exist.
#pragma once

class TLenUnit;
class TLogFile;
class TModules;
class TStringResource;

extern TStringResource* StringResource;
extern TLogFile* LogFile;
extern TLenUnit* LenUnit;
extern TModules* Modules;

// Log lines of the desktop; nothing while there is no log.
void LogError(char source, const char* text, const char* detail);
void LogMessage(char source, const char* text, const char* detail);
