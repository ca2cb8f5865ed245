// The key-event table of a trace as text, one event a line.
#pragma once

#include <cstdio>

#include "sor/TSorData.h"

void PrintEventTable(const TSorData& trace, FILE* out);
