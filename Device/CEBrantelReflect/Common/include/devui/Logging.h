// The application's log channel: the log object the application creates at
// start; the toolkit only writes through it.
#pragma once

class TLogFile;

// Set by the application before any window exists; never owned here.
extern TLogFile* LogFile;

TLogFile* GetLogFile();
// One message record with the source letter 'U'.
void LogMessage(const char* text, const char* detail);

// Makes the PDF library write no log output: installs a callback that
// discards every message (deleting the one installed before).
void InstallNullLoggingCallback();
