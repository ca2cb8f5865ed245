// The plug-in's own texts, registered after the desktop program's shared
// table (a language file may replace any of them).
#pragma once

#include "TStringResource.h"

extern const TStringPair DevsyncStrings[];
extern const int DevsyncStringCount;
