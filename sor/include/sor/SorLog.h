// The process log that block readers report to, when one is installed
// (the analysis module installs its host's log at initialisation).
#pragma once

// source: one letter naming the reporting part; tag: short label.
using SorLogFunction = void (*)(void* context, char source, const char* tag, const char* text);

void SetSorLog(SorLogFunction function, void* context);
// An error line to the installed log; nothing without one.
void SorLogError(char source, const char* tag, const char* text);
