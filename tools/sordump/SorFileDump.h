// The text dump of a trace file as the file holds it: the Map and only the
// blocks it lists (in the order of the model's dump), the user offset and
// every position as stored, each field that the block's revision in the
// file lacks marked as the model's default, what the reader changes on its
// way to the model, and the stored and computed checksum with the verdict.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class TSorData;

// trace: as read (it is changed: its positions and values go back to the
// stored ones); the checksum verdict is the reader's.
void DumpFileAsHeld(TSorData& trace, FILE* out);
