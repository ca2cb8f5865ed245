// The process log that block readers report to, when one is installed
// (the analysis module installs its host's log at initialisation).
#pragma once

// source: one letter naming the reporting part; kind: 'E' error, 'W'
// warning; tag: short label.
using SorLogFunction = void (*)(void* context, char source, char kind, const char* tag, const char* text);

class TLogFile;

void SetSorLog(SorLogFunction function, void* context);
// The host's log file as the sink (null: none); the log stays the host's.
void SetSorLogFile(TLogFile* log);
// An error line to the installed log; nothing without one.
void SorLogError(char source, const char* tag, const char* text);
// A warning line to the installed log; nothing without one.
void SorLogWarning(char source, const char* tag, const char* text);
