// The bytes of the trace file of one trace, as the report embeds them.
#pragma once

#include <cstdint>
#include <vector>

class TSorData;

// Empty when the writer reported an error: never a partial file.
std::vector<uint8_t> GetSorBytes(TSorData& data);
