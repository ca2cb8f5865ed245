// A trace as the bytes of its trace file, written into memory.
#pragma once

#include <cstdint>
#include <vector>

class TSorData;

// Empty for no trace.
std::vector<uint8_t> SerializeTrace(TSorData* trace);
