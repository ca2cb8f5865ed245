// The analysis summary ini: one record's keys in its "Line<i>" section.
#pragma once

#include "analysis/TAutoEvent.h"
#include "utility/TIni.h"

// L1, L2, Le (only when it differs from L2), P1, P2, dB/km, Splice and
// Refl followed by the kind letter; returns 1.
int WriteEventKeys(const TAutoEvent& event, TIniSection& section);
