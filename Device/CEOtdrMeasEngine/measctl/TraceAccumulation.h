// Combining acquisitions of the same fibre: a new read-out added to the
// running sum of the earlier ones, a trace taken on a shifted grid woven
// into another, copies kept in the pass table, and the interleave phases of
// the table woven into one trace of finer resolution.
#pragma once

#include <cstdint>

#include "TAcqTrace.h"

class TPassTable;

// Adds the running sum b into a (a in b's units): 1, or 0 when the two
// cannot be combined (a unchanged).
int32_t AccumulateTrace(TAcqTrace& a, const TAcqTrace& runningSum);
// Weaves b, acquired on the shifted grid, into a in blocks of blockLength
// samples; b's main segment is first moved to a's zero.
void MergeShiftedPair(TAcqTrace& a, TAcqTrace& b, int32_t reserved, int32_t blockLength);
// Copies trace into the cell of row at the table's current phase (the cell
// owns its copy; nothing outside the table).
void StoreTraceCopy(TPassTable& table, const TAcqTrace& trace, int32_t row, int32_t unused);
// The main segments of row 0's phases, sample by sample, into output.
void InterleaveTraces(const TPassTable& table, TAcqTrace& output);
