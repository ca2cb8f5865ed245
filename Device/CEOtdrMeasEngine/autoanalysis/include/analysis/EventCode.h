// Characters of a key event's six-character code EC.
#pragma once

#include <cstdint>

#include "sor/TSorBlockKeyEvents1E.h"

// Character i of EC, 0 beyond its end.
char EventCodeChar(const TSorBlockKeyEvents1E& e, int32_t i);
// Sets character i (0 .. 5) of EC; a shorter code is padded with blanks.
void SetEventCodeChar(TSorBlockKeyEvents1E& e, int32_t i, char c);
