// The engine's log: the host's logger or the engine's own; null before
// DllInit. Every log line of the engine goes through it.
#pragma once

class TLogFile;

TLogFile* EngineLog();
void SetEngineLog(TLogFile* log);

// Lines that do nothing without a logger.
void LogError(char source, const char* tag, const char* text);
void LogMessage(char source, const char* tag, const char* text);
