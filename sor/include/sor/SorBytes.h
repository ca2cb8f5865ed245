// A trace read from bytes in memory and written into them, as the trace
// file reader and writer do with a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSorData;

// The trace in the bytes, or null when they do not read cleanly (no bytes,
// more than 2 GiB, a non-zero stream status or an exception of the reader).
std::unique_ptr<TSorData> ReadSorBytes(const uint8_t* bytes, size_t length);
// The same; on null, why holds the reader's reason where it gave one.
std::unique_ptr<TSorData> ReadSorBytes(const uint8_t* bytes, size_t length, std::string& why);
// The same with only the blocks a list of files shows (TSorData::ReadBrief).
std::unique_ptr<TSorData> ReadSorBytesBrief(const uint8_t* bytes, size_t length);
// The bytes of the trace file; empty when the stream fails.
std::vector<uint8_t> WriteSorBytes(TSorData& trace);
