// The three conversions of one trace file held in memory into
// comma-separated text, behind the exported functions.
#pragma once

#include <cstdint>

enum class SorCsvContent {
  Points,  // header and data points
  Events,  // header, loss summary and events
  Full,    // all of them
};

// The exports' contract: -1 for missing input, an unreadable trace or a
// buffer that is too small; with out NULL or outSize < 1 the size of the
// text; else the bytes written (no NUL). Never throws.
int32_t ConvertSorToCsv(SorCsvContent content, const char* sor, int32_t sorLength, char* out, int32_t outSize);
